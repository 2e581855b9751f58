/*
 * Checks a switch listing against the patch table. ListingCheck receives listing bytes in chunks
 * of any size and splits them into lines. It copies the four lines that follow each LPAT line into
 * the report and examines patch lines by looking up their numbers through PatchLookup. finish
 * closes a last line that had no line end, examines a block cut short and, when a software level
 * is set, lists recommended patches the listing did not name. runListingCheck rethrows report
 * failures but gives up on listing failures; checkListingFile runs it over real files and commits
 * the report.
 */
#include "lists/PatchListCheck.h"

#include <algorithm>

#include "database/DbError.h"
#include "database/SoftwareLevel.h"
#include "platform/Cp1252.h"
#include "platform/FileError.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "platform/TextFile.h"

using wendle::database::DbError;
using wendle::database::SoftwareLevel;
using wendle::platform::FileError;
using wendle::platform::InputFile;
using wendle::platform::OutputFile;
using wendle::platform::toCp1252;
namespace fileerr = wendle::platform::fileerr;

namespace wendle::lists {
namespace {

const QString kReleased = QStringLiteral("RELEASED");

// These three statuses produce a withdrawn finding when their issue equals the listing's issue.
bool isWithdrawnStatus(const QString& status) {
    return status == QLatin1String("W/D") || status == QLatin1String("S/C") ||
           status == QLatin1String("OBSOLETE");
}

// Cuts at the first CR or LF; text without either is returned whole.
QString firstLine(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\r') || text.at(i) == QLatin1Char('\n')) {
            return text.left(i);
        }
    }
    return text;
}

}  // namespace

// Fixed columns: blanks at 5, 8, 10 and 11, the number in columns 0 to 4 and the issue in 6 and 7.
// For example, "  123 02 A  ..." passes.
bool isPatchLine(std::string_view line) {
    return line.size() >= 12 && line[5] == ' ' && line[8] == ' ' && line[10] == ' ' &&
           line[11] == ' ';
}

// Compares the first four bytes with "lpat", lowering ASCII capitals only. Any longer line with
// that prefix also starts a block.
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

// Trims blanks only, not tabs, and accepts digits alone, with no sign. For example, "  42 " gives
// 42, while "4a" and "   " give nullopt.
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
        // The value is checked before each further digit, so at most nine digits are read and the
        // result never exceeds 999999999, which fits in an int.
        if (value > 99999999) {
            return std::nullopt;  // far beyond any patch number or issue
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// The header lines are written at construction, so the report holds them even when the listing
// never opens.
ListingCheck::ListingCheck(PatchLookup& lookup, const CheckOptions& options, ReportSink report)
    : m_lookup(lookup), m_options(options), m_report(std::move(report)) {
    writeLine(
        QStringLiteral("This part of the program is new.  If you experience any "
                       "difficulties or anomolies can you please advise me."));
    writeLine(QStringLiteral("Please email me the details or any comments to ") +
              m_options.supportEmail + QStringLiteral("   Thank you. "));
    writeLine(QStringLiteral("This is the status of the patches.  This list is in \"") +
              m_options.reportPath + QLatin1Char('"'));
}

void ListingCheck::feed(std::string_view bytes) {
    // m_afterCr carries across calls, so a CR LF split between two chunks ends only one line. CR,
    // LF and CR LF each end a line; LF followed by CR counts as two. Tracing "AB\r\nC": "AB" ends
    // at the CR, the LF is skipped, and "C" stays pending.
    size_t at = 0;
    // Where the next CR and the next LF stand, each sought again only once passed: a piece
    // of lines that all end in one of them is not searched through for the other each line.
    size_t nextCr = std::min(bytes.find('\r'), bytes.size());
    size_t nextLf = std::min(bytes.find('\n'), bytes.size());
    while (at < bytes.size() && !m_out.aborted) {
        if (m_afterCr) {
            m_afterCr = false;
            if (bytes[at] == '\n') {
                ++at;
                continue;
            }
        }
        if (nextCr < at) {
            nextCr = std::min(bytes.find('\r', at), bytes.size());
        }
        if (nextLf < at) {
            nextLf = std::min(bytes.find('\n', at), bytes.size());
        }
        const size_t end = std::min(nextCr, nextLf);
        take(bytes.substr(at, end - at));
        // No line end remains, so the piece waits in m_line until the next chunk or finish.
        if (end == bytes.size()) {
            return;
        }
        m_afterCr = bytes[end] == '\r';
        at = end + 1;
        endLine();
    }
}

void ListingCheck::take(std::string_view piece) {
    if (piece.empty()) {
        return;
    }
    m_lineStarted = true;
    // Keeps only as many bytes as the head holds. Examination reads only the leading columns, so
    // the rest of a long line is not needed.
    const size_t kept = std::min(piece.size(), m_line.bytes.size() - m_line.size);
    std::copy_n(piece.data(), kept, m_line.bytes.data() + m_line.size);
    m_line.size += kept;
    if (m_blockLeft > 0) {
        // The whole piece is written, not the shortened head.
        write(piece);  // a block's line goes to the report as it is, however long
    }
}

void ListingCheck::endLine() {
    // Copied and reset first, so the head starts empty for the next line.
    const Head line = m_line;
    m_line = Head{};
    m_lineStarted = false;
    if (m_blockLeft > 0) {
        // The four lines after "LPAT" are copied, and the last of them is then examined.
        write("\r\n");
        m_blockLast = line;
        // Only the fourth line after LPAT is examined. The LPAT line itself is never copied,
        // because m_blockLeft is set only after its bytes have been taken.
        if (--m_blockLeft == 0 && isPatchLine(line.view())) {
            checkPatchLine(line.view());
        }
        return;
    }
    // Reached only outside a block, so an LPAT line inside a block is copied like any other line.
    if (startsBlock(line.view())) {
        m_blockLeft = 4;
        m_blockLast = line;
        return;
    }
    if (isPatchLine(line.view())) {
        checkPatchLine(line.view());
    }
}

void ListingCheck::giveUp(const QString& failure) {
    m_out.failure = failure;
    m_out.aborted = true;
}

CheckOutcome ListingCheck::finish() {
    // A final line without a line end is closed here.
    if (m_lineStarted && !m_out.aborted) {
        endLine();
    }
    // A block cut short by the end of the listing: its last line (or the "LPAT" line itself)
    // is examined all the same.
    if (m_blockLeft > 0 && !m_out.aborted && isPatchLine(m_blockLast.view())) {
        checkPatchLine(m_blockLast.view());
    }
    m_blockLeft = 0;
    // m_listed is filled only when a level is set, and only this step reads it.
    if (m_options.level && !m_out.aborted) {
        listMissingRecommended(*m_options.level);
    }
    // m_out is moved out, so the check cannot give a second result.
    return std::move(m_out);
}

void ListingCheck::write(std::string_view bytes) {
    // Once the check has aborted, nothing more reaches the report.
    if (!m_out.aborted) {
        m_report(bytes);
    }
}

void ListingCheck::writeLine(const QString& text) {
    // Report lines are written in the single-byte code page, each with CR LF.
    const QByteArray line = toCp1252(text) + "\r\n";
    write(std::string_view(line.constData(), size_t(line.size())));
}

void ListingCheck::fail(const QString& message) {
    m_out.failure = message;
    // Each failure keeps its message; reaching kCheckFailureLimit aborts the check.
    if (++m_out.failures >= kCheckFailureLimit) {
        m_out.aborted = true;
    }
}

void ListingCheck::checkPatchLine(std::string_view line) {
    ++m_out.patchLines;
    // A number or issue that does not read as a whole number leaves the line out.
    const std::optional<int> number = wholeNumber(line.substr(0, 5));
    const std::optional<int> switchIssue = wholeNumber(line.substr(6, 2));
    if (!number || *number < 1) {
        return;
    }
    // Read as a number, so "00123" is recorded and looked up as "123", the same form the
    // recommended rows are compared in.
    const QString listed = QString::number(*number);
    if (m_options.level) {
        m_listed.insert(listed);
    }
    // The number has already been recorded as listed, even when the issue is unreadable.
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
        ++m_out.notInTable;
        return;
    }
    bool withdrawn = false;
    // The first row's number and class are used on every finding line; only the issue comes from
    // each row.
    const QString& foundNumber = rows.front().patchNumber;
    const QString& foundClass = rows.front().patchClass;
    auto finding = [&](const LookupRow& row, const QString& tail) {
        writeLine(foundNumber + QLatin1Char(' ') + row.issue + QLatin1Char(' ') + foundClass +
                  QLatin1Char(' ') + tail);
    };
    // For example, with listing issue 2 and rows at issues 1 RELEASED, 2 W/D and 3 RELEASED: issue
    // 1 is skipped, issue 2 gives "W/D" (no replacement, since it is not last), and issue 3, being
    // last and higher, gives "Update to this issue."
    for (size_t i = 0; i < rows.size(); ++i) {
        const LookupRow& row = rows[i];
        const bool last = i + 1 == rows.size();
        // A row whose issue is not a number cannot be compared: it is left out.
        const std::optional<int> rowIssue = wholeNumber(row.issue.toLatin1().toStdString());
        if (!rowIssue || *rowIssue < *switchIssue) {
            continue;
        }
        // A RELEASED row gives a finding only when it is the last row.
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
            withdrawn = true;
        }
        // A last row that is not RELEASED but has a higher issue also gets this finding, even
        // after a withdrawn finding.
        if (last && *rowIssue > *switchIssue) {
            finding(row, QStringLiteral("This patch has a higher issue than the patch in the "
                                        "ZEL and has this status ") +
                             row.status);
            ++m_out.higherIssue;
        }
    }
    // Counts the line once, however many withdrawn rows it matched.
    m_out.withdrawnPatchLines += withdrawn ? 1 : 0;
}

void ListingCheck::listMissingRecommended(const SoftwareLevel& level) {
    std::vector<RecommendedRow> rows;
    try {
        rows = m_lookup.recommended(level);
    } catch (const DbError& e) {
        fail(e.message());
        return;
    }
    // The heading is written even when nothing is missing; "None." follows in that case.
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

void feedListing(InputFile& listing, ListingCheck& check) {
    // Reads into a 64 KiB buffer; a read of 0 ends the listing.
    std::vector<char> buffer(size_t(1) << 16);
    while (!check.aborted()) {
        const qint64 n = listing.read(buffer.data(), qint64(buffer.size()));
        if (n == 0) {
            break;
        }
        check.feed(std::string_view(buffer.data(), size_t(n)));
    }
    // Called whether the loop stopped at the end of the file or because the check aborted.
    listing.checkUnchanged();
}

CheckOutcome runListingCheck(PatchLookup& lookup, const CheckOptions& options, ReportSink report,
                             const ListingFeed& feed, const ListingFailure& listingFailed) {
    // Tells the two sources of FileError apart. A report write failure is marked and rethrown
    // through feed, so it is not mistaken for a listing failure.
    bool reportFailed = false;
    ListingCheck check(lookup, options, [&](std::string_view bytes) {
        try {
            report(bytes);
        } catch (const FileError&) {
            reportFailed = true;
            throw;
        }
    });
    try {
        feed(check);
    } catch (const FileError& e) {
        // Without a listingFailed handler, every FileError propagates to the caller.
        if (reportFailed || !listingFailed) {
            throw;
        }
        listingFailed(e);
        // Giving up aborts the check, so finish skips what remains; the report keeps what was
        // already written.
        check.giveUp(e.message());
    }
    // finish still runs after giving up; each of its steps checks whether the check has aborted.
    return check.finish();
}

CheckOutcome runListingCheck(PatchLookup& lookup, const CheckOptions& options,
                             const ListingFeed& feed) {
    // This sink only appends to memory, so report failures cannot arise.
    QByteArray report;
    CheckOutcome outcome = runListingCheck(
        lookup, options,
        [&report](std::string_view bytes) { report.append(bytes.data(), qsizetype(bytes.size())); },
        feed);
    outcome.report = std::move(report);
    return outcome;
}

CheckOutcome checkListing(std::string_view listing, PatchLookup& lookup,
                          const CheckOptions& options) {
    // The whole listing arrives in one feed call.
    return runListingCheck(lookup, options,
                           [listing](ListingCheck& check) { check.feed(listing); });
}

QString listingBeingChecked(const QString& listingPath) {
    return QStringLiteral("It is the switch listing '%1' being checked").arg(listingPath);
}

CheckOutcome checkListingFile(const QString& listingPath, const QString& reportPath,
                              PatchLookup& lookup, const CheckOptions& options) {
    CheckOutcome outcome;
    try {
        OutputFile report(reportPath);
        // A listing that cannot be read makes every read fail: the check gives up with the
        // report as far as it got (the header lines when it never opened). One refused as no
        // regular file, or cut short or changed under the check, is also worth telling.
        bool opened = false;
        bool listingFailed = false;
        bool refused = false;
        outcome = runListingCheck(
            lookup, options, [&report](std::string_view bytes) { report.write(bytes); },
            [&](ListingCheck& check) {
                InputFile listing(listingPath);
                opened = true;
                feedListing(listing, check);
            },
            [&](const FileError& e) {
                listingFailed = true;
                // Any failure after the listing opened counts as refused. A failure while opening
                // counts as refused only when its code is PathFileAccess.
                refused = opened || e.code() == fileerr::PathFileAccess;
            });
        outcome.listingRefused = refused;
        if (listingFailed) {
            // A listing failure sets the count to the limit, whatever the count was.
            outcome.failures = kCheckFailureLimit;
        }
        // Reached only when no FileError escaped the run.
        report.commit();
    } catch (const FileError& e) {
        // A report that cannot be written fails every write.
        outcome.aborted = true;
        // Marked as failed at the limit whether the run or the commit threw.
        outcome.failures = kCheckFailureLimit;
        outcome.failure = e.message();
    }
    return outcome;
}

}  // namespace wendle::lists
