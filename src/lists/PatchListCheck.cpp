#include "lists/PatchListCheck.h"

#include <QSet>

#include "database/DbError.h"
#include "database/SoftwareLevel.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"

namespace wendle {
namespace {

const QString kReleased = QStringLiteral("RELEASED");

bool isWithdrawnStatus(const QString& status) {
    return status == QLatin1String("W/D") || status == QLatin1String("S/C") ||
           status == QLatin1String("OBSOLETE");
}

QString firstLine(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
            return text.left(i);
        }
    }
    return text;
}

class Checker {
public:
    Checker(PatchLookup& lookup, const CheckOptions& options)
        : m_lookup(lookup), m_options(options) {}

    CheckOutcome run(std::string_view listing) {
        writeLine(
            QStringLiteral("This part of the program is new.  If you experience any "
                           "difficulties or anomolies can you please advise me."));
        writeLine(QStringLiteral("Please email me the details or any comments to ") +
                  m_options.supportEmail + QStringLiteral("   Thank you. "));
        writeLine(QStringLiteral("This is the status of the patches.  This list is in \"") +
                  m_options.reportPath + QLatin1Char('"'));

        const std::vector<std::string_view> lines = splitLines(listing);
        size_t next = 0;
        while (next < lines.size() && !m_out.aborted) {
            std::string_view current = lines[next++];
            if (startsBlock(current)) {
                // The four lines after it go to the report as they are, and the last of them
                // is examined. Near the end only the lines that exist are copied.
                for (int i = 0; i < 4 && next < lines.size(); ++i) {
                    current = lines[next++];
                    writeRaw(current);
                }
            }
            if (isPatchLine(current)) {
                checkPatchLine(current);
            }
        }
        if (m_options.level && !m_out.aborted) {
            listMissingRecommended(*m_options.level);
        }
        return std::move(m_out);
    }

private:
    void writeLine(const QString& text) {
        m_out.report += toCp1252(text);
        m_out.report += "\r\n";
    }
    void writeRaw(std::string_view bytes) {
        m_out.report.append(bytes.data(), qsizetype(bytes.size()));
        m_out.report += "\r\n";
    }
    void fail(const QString& message) {
        m_out.failure = message;
        if (++m_out.failures >= kCheckFailureLimit) {
            m_out.aborted = true;
        }
    }

    void checkPatchLine(std::string_view line) {
        ++m_out.patchLines;
        // A number or issue that does not read as a whole number leaves the line out.
        const std::optional<int> number = wholeNumber(line.substr(0, 5));
        const std::optional<int> switchIssue = wholeNumber(line.substr(6, 2));
        if (!number || *number < 1) {
            return;
        }
        const QString listed = QString::number(*number);
        m_listed.insert(listed);
        if (!switchIssue) {
            return;
        }
        std::vector<LookupRow> rows;
        try {
            rows = m_lookup.rows(listed);
        } catch (const DbError& e) {
            fail(e.message());
            return;
        }
        if (rows.empty()) {
            return;
        }
        const QString& foundNumber = rows.front().patchNumber;
        const QString& foundClass = rows.front().patchClass;
        auto finding = [&](const LookupRow& row, const QString& tail) {
            writeLine(foundNumber + QLatin1Char(' ') + row.issue + QLatin1Char(' ') + foundClass +
                      QLatin1Char(' ') + tail);
        };
        for (size_t i = 0; i < rows.size(); ++i) {
            const LookupRow& row = rows[i];
            const bool last = i + 1 == rows.size();
            // A row whose issue is not a number cannot be compared: it is left out.
            const std::optional<int> rowIssue = wholeNumber(row.issue.toLatin1().toStdString());
            if (!rowIssue || *rowIssue < *switchIssue) {
                continue;
            }
            if (row.status == kReleased) {
                if (!last) {
                    continue;
                }
                if (*rowIssue == *switchIssue) {
                    finding(row, QStringLiteral("OK"));
                    ++m_out.ok;
                } else {
                    finding(row, QStringLiteral("Update to this issue."));
                    ++m_out.update;
                }
                continue;
            }
            if (isWithdrawnStatus(row.status) && *rowIssue == *switchIssue) {
                finding(row, last ? row.status + QLatin1Char(' ') + row.replacement : row.status);
                ++m_out.withdrawn;
            }
            if (last && *rowIssue > *switchIssue) {
                finding(row, QStringLiteral("This patch has a higher issue than the patch in the "
                                            "ZEL and has this status ") +
                                 row.status);
                ++m_out.higherIssue;
            }
        }
    }

    void listMissingRecommended(const SoftwareLevel& level) {
        std::vector<RecommendedRow> rows;
        try {
            rows = m_lookup.recommended(level);
        } catch (const DbError& e) {
            fail(e.message());
            return;
        }
        writeLine(QString());
        writeLine(QStringLiteral("Recommended released patches for software level ") +
                  level.captionText() + QStringLiteral(" that this listing does not hold:"));
        for (const RecommendedRow& r : rows) {
            if (m_listed.contains(r.patchNumber)) {
                continue;
            }
            writeLine(r.patchNumber + QLatin1Char(' ') + r.issue + QLatin1Char(' ') + r.patchClass +
                      QLatin1Char(' ') + firstLine(r.description));
            ++m_out.missingRecommended;
        }
        if (m_out.missingRecommended == 0) {
            writeLine(QStringLiteral("None."));
        }
    }

    PatchLookup& m_lookup;
    const CheckOptions& m_options;
    CheckOutcome m_out;
    QSet<QString> m_listed;  // the listing's patch numbers, as the lookup asks for them
};

}  // namespace

bool isPatchLine(std::string_view line) {
    return line.size() >= 12 && line[5] == ' ' && line[8] == ' ' && line[10] == ' ' &&
           line[11] == ' ';
}

bool startsBlock(std::string_view line) {
    if (line.size() < 4) {
        return false;
    }
    static constexpr std::string_view kLpat = "lpat";
    for (size_t i = 0; i < 4; ++i) {
        const char c = line[i];
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != kLpat[i]) {
            return false;
        }
    }
    return true;
}

std::optional<int> wholeNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        if (value > 99999999) {
            return std::nullopt;  // far beyond any patch number or issue
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

CheckOutcome checkListing(std::string_view listing, PatchLookup& lookup,
                          const CheckOptions& options) {
    return Checker(lookup, options).run(listing);
}

CheckOutcome checkListingFile(const QString& listingPath, const QString& reportPath,
                              PatchLookup& lookup, const CheckOptions& options) {
    QByteArray listing;
    bool readable = true;
    QString readFailure;
    try {
        listing = readFileBytes(listingPath);
    } catch (const FileError& e) {
        readable = false;
        readFailure = e.message();
    }
    CheckOutcome outcome =
        checkListing(std::string_view(listing.constData(), size_t(listing.size())), lookup,
                     readable ? options : CheckOptions{options.supportEmail, options.reportPath});
    if (!readable) {
        // Every read of the listing would fail; the report keeps its header lines.
        outcome.aborted = true;
        outcome.failures = kCheckFailureLimit;
        outcome.failure = readFailure;
    }
    try {
        writeFileBytes(reportPath, outcome.report);
    } catch (const FileError& e) {
        outcome.aborted = true;
        outcome.failure = e.message();
    }
    return outcome;
}

}  // namespace wendle
