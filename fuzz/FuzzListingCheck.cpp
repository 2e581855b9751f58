// Feeds arbitrary bytes to the switch listing check as a listing, against a small patch
// table held in memory. Besides crashes and address errors it traps when the report differs
// from a second, plain reading of the listing that follows the decision table row by row.
#include <QSet>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "database/SoftwareLevel.h"
#include "lists/PatchListCheck.h"
#include "platform/TextFile.h"

using wendle::database::currentLevels;
using wendle::database::SoftwareLevel;
using wendle::lists::checkListing;
using wendle::lists::CheckOptions;
using wendle::lists::CheckOutcome;
using wendle::lists::ListingCheck;
using wendle::lists::LookupRow;
using wendle::lists::PatchLookup;
using wendle::lists::RecommendedRow;
using wendle::platform::splitLines;

using namespace wendle;

namespace {

void require(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// Indexed by (n + j) % 8, so the table holds all eight, including the lower-case and empty ones
// that count as not released.
const char* const kStatuses[] = {"RELEASED", "W/D",      "S/C",     "OBSOLETE",
                                 "n/r",      "released", "LIMITED", ""};

// Patches 1 to 30 with one to three rows each; some numbers stored with a leading zero, which
// no listing line names, some issues that are no number, statuses of every kind.
struct Table {
    std::map<std::string, std::vector<LookupRow>> byKey;
    std::vector<RecommendedRow> recommended;

    Table() {
        // Multiples of five are stored with a leading zero, e.g. 10 as "010"; a listing number is
        // looked up as "10", so these patches are never found.
        for (int n = 1; n <= 30; ++n) {
            const std::string key = std::to_string(n);
            const QString stored = QString::fromStdString(n % 5 == 0 ? "0" + key : key);
            // n % 3 + 1 rows: patch 1 gets two, patch 2 three, patch 3 one.
            for (int j = 0; j < n % 3 + 1; ++j) {
                LookupRow r;
                r.patchNumber = stored;
                // Patches 11 and 22 get a first issue "x"; otherwise the issue is one digit, e.g.
                // n=1, j=1 gives (7+3) % 10 = 0.
                r.issue = n % 11 == 0 && j == 0 ? QStringLiteral("x")
                                                : QString::number((n * 7 + j * 3) % 10);
                r.patchClass = QString(QLatin1Char(char('A' + n % 4)));
                r.status = QString::fromLatin1(kStatuses[(n + j) % 8]);
                // Multiples of four carry no replacement.
                r.replacement = n % 4 ? QStringLiteral("R%1").arg(n) : QString();
                byKey[stored.toStdString()].push_back(r);
            }
            // Patches 6, 12, 18, 24 and 30 are recommended; 30 is stored as "030".
            if (n % 6 == 0) {
                recommended.push_back({stored, QStringLiteral("1"), QStringLiteral("A"),
                                       QStringLiteral("Fix %1\r\nmore").arg(n)});
            }
        }
    }
};

class MemoryLookup : public PatchLookup {
public:
    explicit MemoryLookup(const Table& t) : m_table(t) {}
    // Lookup is by exact stored text; an unknown number gives no rows.
    std::vector<LookupRow> rows(const QString& patchNumber) override {
        const auto it = m_table.byKey.find(patchNumber.toStdString());
        return it == m_table.byKey.end() ? std::vector<LookupRow>{} : it->second;
    }
    // The level is ignored: every level gets the same list.
    std::vector<RecommendedRow> recommended(const SoftwareLevel&) override {
        return m_table.recommended;
    }

private:
    const Table& m_table;
};

// Digits with blanks around them, read the long way.
bool readNumber(std::string_view field, int& value) {
    // Blanks may come before and after the digits but not between them: " 12 " reads 12, while "1
    // 2" fails once a digit follows a blank that followed a digit.
    std::string digits;
    bool seenDigit = false;
    bool seenTrailingBlank = false;
    for (char c : field) {
        if (c == ' ') {
            seenTrailingBlank = seenDigit;
            continue;
        }
        if (c < '0' || c > '9' || seenTrailingBlank) {
            return false;
        }
        seenDigit = true;
        digits += c;
    }
    if (!seenDigit) {
        return false;
    }
    // The fields read here are at most five characters, so stoi cannot overflow.
    value = std::stoi(digits);
    return true;
}

std::string text(const QString& s) { return s.toStdString(); }

struct Reference {
    std::string report;
    int patchLines = 0;
    std::set<std::string> listed;
};

Reference reference(std::string_view listing, const Table& table) {
    Reference ref;
    const std::vector<std::string_view> lines = splitLines(listing);
    for (size_t i = 0; i < lines.size();) {
        std::string_view current = lines[i++];
        std::string head(current.substr(0, 4));
        for (char& c : head) {
            c = char(std::tolower(static_cast<unsigned char>(c)));
        }
        // A line starting "lpat" in any case copies up to four following lines verbatim into the
        // report with CRLF, and the last one copied still goes on to the patch-line test below.
        if (head == "lpat") {
            for (int k = 0; k < 4 && i < lines.size(); ++k) {
                current = lines[i++];
                ref.report += std::string(current) + "\r\n";
            }
        }
        // A patch line is at least 12 characters, with blanks at offsets 5, 8, 10 and 11; it
        // counts as a patch line even if its number proves unreadable.
        if (current.size() < 12 || current[5] != ' ' || current[8] != ' ' || current[10] != ' ' ||
            current[11] != ' ') {
            continue;
        }
        ++ref.patchLines;
        int number = 0;
        int issue = 0;
        // The number in offsets 0 to 4 must be at least 1; it counts as listed even if the issue
        // that follows is unreadable.
        if (!readNumber(current.substr(0, 5), number) || number < 1) {
            continue;
        }
        ref.listed.insert(std::to_string(number));
        if (!readNumber(current.substr(6, 2), issue)) {
            continue;
        }
        const auto found = table.byKey.find(std::to_string(number));
        if (found == table.byKey.end()) {
            continue;
        }
        const std::vector<LookupRow>& rows = found->second;
        // Every row's line uses the stored number and the first row's class.
        const std::string prefix = text(rows[0].patchNumber) + " ";
        const std::string cls = " " + text(rows[0].patchClass) + " ";
        for (size_t r = 0; r < rows.size(); ++r) {
            const bool last = r + 1 == rows.size();
            int rowIssue = 0;
            // Rows whose issue is no number, such as "x", give no line.
            if (!readNumber(text(rows[r].issue), rowIssue)) {
                continue;
            }
            const std::string status = text(rows[r].status);
            const std::string line = prefix + text(rows[r].issue) + cls;
            const bool released = status == "RELEASED";
            const bool gone = status == "W/D" || status == "S/C" || status == "OBSOLETE";
            // Only the last row may be OK or Update; a withdrawn, superseded or obsolete row at
            // the listed issue is reported on any row, with its replacement only on the last; a
            // last row that is not released and has a higher issue gets the higher-issue line.
            // Status matching is case-sensitive.
            if (last && released && rowIssue == issue) {
                ref.report += line + "OK\r\n";
            }
            if (last && released && rowIssue > issue) {
                ref.report += line + "Update to this issue.\r\n";
            }
            if (gone && rowIssue == issue) {
                ref.report += line + status +
                              (last ? " " + text(rows[r].replacement) : std::string()) + "\r\n";
            }
            if (last && !released && rowIssue > issue) {
                ref.report += line +
                              "This patch has a higher issue than the patch in the ZEL and has "
                              "this status " +
                              status + "\r\n";
            }
        }
    }
    return ref;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built once and shared by all runs.
    static const Table table;
    const std::string_view listing(reinterpret_cast<const char*>(data), size);
    MemoryLookup lookup(table);
    // No level at first, so no recommended patches are checked.
    CheckOptions options{QStringLiteral("help@example.com"), QStringLiteral("c:\\patchlst.txt"),
                         nullptr};
    const CheckOutcome plain = checkListing(listing, lookup, options);
    // The in-memory lookup never fails, so the check must neither abort nor count failures.
    require(!plain.aborted && plain.failures == 0);

    // The report must be this fixed header followed by exactly the reference text.
    const std::string header =
        "This part of the program is new.  If you experience any difficulties or anomolies can "
        "you please advise me.\r\n"
        "Please email me the details or any comments to help@example.com   Thank you. \r\n"
        "This is the status of the patches.  This list is in \"c:\\patchlst.txt\"\r\n";
    const Reference ref = reference(listing, table);
    require(plain.report.toStdString() == header + ref.report);
    require(plain.patchLines == ref.patchLines);

    // Fed a piece at a time, split where the input's length says, the report is the same.
    const size_t piece = 1 + size % 13;
    QByteArray pieced;
    ListingCheck check(lookup, options, [&pieced](std::string_view bytes) {
        pieced.append(bytes.data(), qsizetype(bytes.size()));
    });
    for (size_t at = 0; at < listing.size(); at += piece) {
        check.feed(listing.substr(at, piece));
    }
    require(check.finish().patchLines == plain.patchLines && pieced == plain.report);

    // With a level the report only grows, by the recommended patches not listed.
    options.level = &currentLevels()[16];
    const CheckOutcome withLevel = checkListing(listing, lookup, options);
    require(withLevel.report.startsWith(plain.report));
    // Recommended patches absent from the listed numbers; "030" never matches a listed "30", so
    // patch 30 is always missing.
    int missing = 0;
    for (const RecommendedRow& r : table.recommended) {
        missing += ref.listed.count(r.patchNumber.toStdString()) ? 0 : 1;
    }
    require(withLevel.missingRecommended == missing);
    // Adding a level changes none of the per-line counts.
    require(withLevel.ok == plain.ok && withLevel.update == plain.update &&
            withLevel.withdrawn == plain.withdrawn && withLevel.higherIssue == plain.higherIssue);
    return 0;
}
