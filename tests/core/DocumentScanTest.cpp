/*
 * Checks DocumentScan against synthetic patch-list documents that helpers build line by line and
 * join into one string. Most tests run the scan through scan(), which collects every PatchRecord
 * handed to the callback and every progress call alongside the returned ScanResult. The tests then
 * compare patch numbers, fields and counters. They cover where the body starts relative to the
 * date line, how four-line entries and header blocks consume lines, how entries cut short by the
 * end are counted, which line endings are accepted, and how runOld filters the older layout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DocumentLines.h"
#include "update/DocumentScan.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::update;
using wendle::test::joined;
using wendle::test::placed;

namespace {

// A date line in the form the scan looks for; tests put it first, after other lines, or leave it
// out to move where the body begins.
const std::string kDateLine = placed({{1, "NYVO 501"}, {12, "12/03/24"}});

// Builds one four-line entry in the current layout ending in a blank line: number at column 2,
// status at the given column (9 or 11 in these tests), description at column 88 of the first line
// and the replacement at column 18 of the second.
std::vector<std::string> entry(const std::string& number, const std::string& status, size_t column,
                               const std::string& description) {
    return {
        placed({{2, number}, {column, status}, {18, "I . Y"}, {56, "ACD"}, {88, description}}),
        placed({{1, "R"}, {8, "----"}, {13, "----"}, {18, ". L ."}}),
        placed({{3, "2"}, {6, "A"}, {8, "----"}, {13, "SFTY"}}),
        "",
    };
}

void append(std::vector<std::string>& lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
}

// Everything one run hands back: the result counters, the records in the order the callback
// received them, and the pass count given to each progress call.
struct Collected {
    ScanResult result;
    std::vector<PatchRecord> records;
    std::vector<int> progress;
};

// The DocumentScan lives only inside this call, so tests that need date() or runOld build their
// own instance.
Collected scan(const std::string& document) {
    Collected c;
    DocumentScan s(document);
    c.result = s.run([&c](const PatchRecord& r) { c.records.push_back(r); },
                     [&c](int passes) { c.progress.push_back(passes); });
    return c;
}

// Reduces records to their patch numbers so an expectation reads as one ordered list.
std::vector<QString> numbers(const std::vector<PatchRecord>& records) {
    std::vector<QString> out;
    for (const PatchRecord& r : records) {
        out.push_back(r.patchNumber);
    }
    return out;
}

std::vector<QString> qs(std::initializer_list<const char*> texts) {
    std::vector<QString> out;
    for (const char* t : texts) {
        out.push_back(QString::fromLatin1(t));
    }
    return out;
}

}  // namespace

// The header block between entries ("Patch  Overall" plus three more lines) and the page line must
// give no record, so exactly 101, 102 and 103 come through with no short entry or missing line.
TEST(DocumentScan, HandsOverEntriesInDocumentOrder) {
    std::vector<std::string> lines{"NYVO PATCH LIST", kDateLine};
    append(lines, entry("101", "RELEASED", 9, "First"));
    lines.push_back("");
    append(lines, {"Patch  Overall", placed({{9, "RELEASED"}}), placed({{11, "S/C"}}), ""});
    append(lines, entry("102", "S/C", 11, "Second"));
    lines.push_back("                                    Page 2");
    append(lines, entry("103", "STALLED", 9, "Third"));
    const Collected c = scan(joined(lines));
    EXPECT_EQ(numbers(c.records), qs({"101", "102", "103"}));
    EXPECT_EQ(c.records[1].replacement, QString::fromLatin1(". L ."));
    EXPECT_EQ(c.records[1].description, QString::fromLatin1("Second"));
    EXPECT_EQ(c.result.records, 3);
    EXPECT_EQ(c.result.shortEntries, 0);
    EXPECT_EQ(c.result.missingLines, 0);
}

TEST(DocumentScan, EntryLinesAreNeverExaminedAsStatusLines) {
    // Lines 2 to 4 of an entry are consumed with it, even when they look like status lines.
    std::vector<std::string> lines{kDateLine,
                                   placed({{2, "201"}, {9, "RELEASED"}}),
                                   placed({{2, "202"}, {9, "RELEASED"}}),
                                   placed({{2, "203"}, {9, "RELEASED"}}),
                                   placed({{2, "204"}, {9, "RELEASED"}}),
                                   placed({{2, "205"}, {9, "RELEASED"}})};
    // 201 takes the next three lines with it; 205 then opens a second entry, cut short by the end
    // of the document.
    EXPECT_EQ(numbers(scan(joined(lines)).records), qs({"201", "205"}));
}

TEST(DocumentScan, BodyBeginsAfterTheDateLine) {
    const std::string status = placed({{2, "301"}, {9, "RELEASED"}});
    struct Case {
        std::vector<std::string> lines;
        std::vector<QString> numbers;
        bool dated;
    };
    // Case one starts the body right after a leading date line. In case two, the status line
    // before the date line is skipped and only the one after it counts. In cases three and four
    // there is no date line, so body starts at line five: a status there is read, one on line one
    // is not.
    const Case cases[] = {
        {{kDateLine, status, "", "", ""}, qs({"301"}), true},
        {{status, kDateLine, status, "", "", ""}, qs({"301"}), true},
        // without a date line the first four lines are header, whatever they hold
        {{status, "", "", "", status, "", "", ""}, qs({"301"}), false},
        {{status, "", "", ""}, {}, false},
    };
    for (const Case& c : cases) {
        const std::string document = joined(c.lines);
        DocumentScan s(document);
        std::vector<PatchRecord> records;
        s.run([&records](const PatchRecord& r) { records.push_back(r); });
        EXPECT_EQ(s.date().found, c.dated);
        EXPECT_EQ(numbers(records), c.numbers) << c.lines.size() << " lines";
    }
}

TEST(DocumentScan, ShortDocumentWithoutDateReportsMissingHeaderLines) {
    // Two lines against a four-line header with no date line leave two lines missing.
    const Collected c = scan(joined({"title", "subtitle"}));
    EXPECT_EQ(c.result.missingLines, 2);
    EXPECT_TRUE(c.records.empty());
}

TEST(DocumentScan, AcceptsEveryLineEnding) {
    std::vector<std::string> lines{kDateLine};
    append(lines, entry("401", "W/D", 11, "Cut in"));
    append(lines, {"", "Patch  Overall", "", "", ""});
    append(lines, entry("402", "n/i", 11, "Second one"));
    // The CRLF run is the reference that bare LF and bare CR must match record for record.
    const Collected reference = scan(joined(lines, "\r\n"));
    ASSERT_EQ(reference.records.size(), 2u);
    for (const char* ending : {"\n", "\r"}) {
        const Collected c = scan(joined(lines, ending));
        EXPECT_EQ(c.records, reference.records) << int(ending[0]);
    }
    // The last line needs no ending.
    std::string unterminated = joined(lines);
    // Cutting the final two characters leaves the last line with no ending.
    unterminated.resize(unterminated.size() - 2);
    EXPECT_EQ(scan(unterminated).records, reference.records);
}

TEST(DocumentScan, BuildsAnEntryCutShortByTheEnd) {
    // Only two of the four entry lines are present. The record still comes out with its number,
    // description and the second line's replacement, while issue stays empty; one short entry and
    // two missing lines are counted.
    std::vector<std::string> lines{kDateLine, placed({{2, "501A"}, {11, "S/C"}, {88, "Tail"}}),
                                   placed({{1, "R"}, {18, "Use 502"}})};
    const Collected c = scan(joined(lines));
    ASSERT_EQ(c.records.size(), 1u);
    EXPECT_EQ(c.records[0].patchNumber, QString::fromLatin1("501A"));
    EXPECT_EQ(c.records[0].replacement, QString::fromLatin1("Use 502"));
    EXPECT_EQ(c.records[0].description, QString::fromLatin1("Tail"));
    EXPECT_TRUE(c.records[0].issue.isEmpty());
    EXPECT_EQ(c.result.shortEntries, 1);
    EXPECT_EQ(c.result.missingLines, 2);
}

TEST(DocumentScan, HeaderBlockCutShortProducesNothing) {
    // A header block cut to two lines is not an entry: its two missing lines are counted but no
    // short entry is.
    const Collected c = scan(joined({kDateLine, "Patch  Overall", placed({{9, "RELEASED"}})}));
    EXPECT_TRUE(c.records.empty());
    EXPECT_EQ(c.result.shortEntries, 0);
    EXPECT_EQ(c.result.missingLines, 2);
}

TEST(DocumentScan, ReportsProgressEveryHundredPasses) {
    std::vector<std::string> lines{kDateLine};
    // No line here is a status line. Progress fires at 100 and 200 and not for the remaining 51
    // passes, though passes reaches 251.
    lines.insert(lines.end(), 250, "not a status line");
    const Collected c = scan(joined(lines));
    EXPECT_EQ(c.progress, (std::vector<int>{100, 200}));
    EXPECT_TRUE(c.records.empty());
    EXPECT_EQ(c.result.passes, 251);
}

TEST(DocumentScan, ProgressCountsPassesNotLines) {
    // 150 entries of four lines: 600 lines, but only 150 passes.
    std::vector<std::string> lines{kDateLine};
    // Numbers 0 to 149; each entry is a single pass, so the count stays under 200 and only one
    // progress call is made.
    for (int i = 0; i < 150; ++i) {
        append(lines, entry(std::to_string(i), "RELEASED", 9, "x"));
    }
    const Collected c = scan(joined(lines));
    EXPECT_EQ(c.progress, (std::vector<int>{100}));
    EXPECT_EQ(c.records.size(), 150u);
}

// The whole document is read, however long: a patch missing from the table would let
// every check pass over it.
TEST(DocumentScan, ReadsPastTheHundredThousandthPassToTheEnd) {
    // The only entry sits after the last filler line, so finding 999 shows the scan ran to the end
    // rather than stopping at some pass count.
    constexpr int kPasses = 250000;
    std::string document = kDateLine + "\r\n";
    for (int i = 0; i < kPasses - 1; ++i) {
        document += "-\r\n";
    }
    for (const std::string& line : entry("999", "RELEASED", 9, "Last")) {
        document += line + "\r\n";
    }
    const Collected c = scan(document);
    EXPECT_EQ(numbers(c.records), qs({"999"}));
    EXPECT_EQ(c.result.passes, kPasses);
    EXPECT_EQ(c.progress.size(), size_t(kPasses / kProgressInterval));
}

TEST(DocumentScan, OldDocumentDropsExportEntries) {
    // Old-layout entry: status at column 8, where entry() uses 9 or 11; the second line carries
    // the replacement at column 18.
    auto oldEntry = [](const std::string& number, const std::string& status) {
        return std::vector<std::string>{
            placed({{2, number}, {8, status}, {18, "I"}, {88, "Old " + number}}),
            placed({{18, "Y"}}), placed({{3, "1"}, {6, "B"}, {21, ". . Y"}}), ""};
    };
    std::vector<std::string> lines{kDateLine};
    append(lines, oldEntry("11", "RELEASED"));
    append(lines, oldEntry("12", "EXPORT"));
    append(lines, oldEntry("13", "EX-UNTR"));
    append(lines, oldEntry("14", "EX-LIM"));
    append(lines, oldEntry("15", "OBSOLETE"));
    const std::string document = joined(lines);
    DocumentScan s(document);
    std::vector<OldPatchRecord> records;
    // Only 11 and 15 reach the callback; the EXPORT, EX-UNTR and EX-LIM entries are counted in
    // droppedEntries instead.
    const ScanResult r =
        s.runOld([&records](const OldPatchRecord& rec) { records.push_back(rec); });
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].patchNumber, QString::fromLatin1("11"));
    EXPECT_EQ(records[0].product, QString::fromLatin1("NyvoL Nyvo-S"));
    EXPECT_EQ(records[1].patchNumber, QString::fromLatin1("15"));
    EXPECT_EQ(records[1].replacement, QString::fromLatin1("Y"));
    EXPECT_EQ(r.records, 2);
    EXPECT_EQ(r.droppedEntries, 3);

    // The current document's tests read the same lines differently.
    EXPECT_TRUE(scan(joined(lines)).records.empty());
}

TEST(DocumentScan, OldDocumentWithoutDateImportsNothing) {
    // run would treat four lines as header without a date line and then read line five; runOld
    // instead makes no pass at all and stores nothing.
    const std::vector<std::string> lines{"a", "b", "c", "d", placed({{2, "11"}, {8, "RELEASED"}}),
                                         "",  "",  ""};
    const std::string document = joined(lines);
    DocumentScan s(document);
    int stored = 0;
    const ScanResult r = s.runOld([&stored](const OldPatchRecord&) { ++stored; });
    EXPECT_FALSE(s.date().found);
    EXPECT_EQ(stored, 0);
    EXPECT_EQ(r.passes, 0);
}
