/*
 * Tests the functions that read patch documents: finding the document date, classifying status
 * lines in the current and old layouts, building patch records from four-line entries, and
 * building table rows straight from bytes. Entry and OldEntry hold an entry's fields by name and
 * lay them out with placed() at fixed columns; build and buildOld turn those lines into
 * string_views and pass them to the record builders. Most tests are tables of Case rows, each
 * holding an input and what the reader must give for it, checked one by one in a loop. The last
 * test checks that buildPatchRow gives the same row values as fullOutValues applied to
 * buildpatchrecord's record, for hand-made entries and for a 500-entry generated document.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "database/TableWriter.h"
#include "demo/DemoData.h"
#include "support/DocumentLines.h"
#include "update/DocumentReader.h"
#include "update/DocumentScan.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::update;
using wendle::test::placed;

namespace {

// The four lines of one entry of the current document, from its fields.
struct Entry {
    // Laid out from column 2 of the first line; the tests on short lines cut this line and expect
    // the number to shrink with it.
    std::string number = "1234A";
    std::string status = "RELEASED";
    // RELEASED, OBSOLETE and the other word statuses sit at column 9, while S/C and W/D sit at
    // column 11, so a test setting one of those must move this too.
    size_t statusColumn = 9;
    // The two mark rows start at column 18 of the first and second lines. The levels are read from
    // them, and the second row also holds the replacement text when the entry carries one.
    std::string firstRow;
    std::string secondRow;
    std::string recommended = "R";
    // Each "----" is an empty flag cell: an entry whose four cells are all dashes has no flags.
    std::array<std::string, 4> flags{"----", "----", "----", "----"};
    std::string issue = "3";
    std::string patchClass = "B";
    std::string product;
    // Four pieces each, one per line, at columns 56 and 88. They stay empty unless a test sets
    // them.
    std::array<std::string, 4> application;
    std::array<std::string, 4> description;

    // The first line holds the number, status, first mark row and the first pieces. The second
    // holds recommended, flag cells 1 and 2, and the second mark row. The third holds issue,
    // class, flag cells 3 and 4 and the product. The fourth holds only the last application and
    // description pieces.
    std::array<std::string, 4> lines() const {
        return {
            placed({{2, number},
                    {statusColumn, status},
                    {18, firstRow},
                    {56, application[0]},
                    {88, description[0]}}),
            placed({{1, recommended},
                    {8, flags[0]},
                    {13, flags[1]},
                    {18, secondRow},
                    {56, application[1]},
                    {88, description[1]}}),
            placed({{3, issue},
                    {6, patchClass},
                    {8, flags[2]},
                    {13, flags[3]},
                    {25, product},
                    {56, application[2]},
                    {88, description[2]}}),
            placed({{56, application[3]}, {88, description[3]}}),
        };
    }
};

// The views point into the given strings, so those must outlive the result; build keeps both local
// to one call.
std::array<std::string_view, 4> views(const std::array<std::string, 4>& lines) {
    return {lines[0], lines[1], lines[2], lines[3]};
}

// replacement is the flag a status line's classification gives; with it false the record's
// replacement stays empty.
PatchRecord build(const Entry& e, bool replacement = false) {
    const auto lines = e.lines();
    return buildpatchrecord(views(lines), replacement);
}

// Latin-1 maps each byte to the same code point, which is enough for the plain ASCII expectations
// built with it.
QString q(const char* s) { return QString::fromLatin1(s); }

}  // namespace

// ---- the document date ---------------------------------------------------------------------

TEST(FindDocumentDate, LooksAtTheFirstFourLinesOnly) {
    // The date starts at column 12: 8 characters, from column 12 to column 19.
    const std::string dateLine = placed({{1, "NYVO 501"}, {12, "12/03/24"}, {21, "REPORT"}});
    struct Case {
        std::vector<std::string> lines;
        bool found;
        // 1-based index of the line holding "501", 0 when none of the first four does.
        int dateLine;
        const char* date;
        // When the date is found this equals dateLine; when it is not, it is 4 even if fewer lines
        // exist, while present counts the lines actually there.
        int consumed;
        int present;
    };
    // In the "Level 501" row the line is only 9 characters long, so nothing reaches column 12 and
    // the date is empty. In the next row the 8 characters from column 12 are " 1/ 2/99": the
    // leading blank is kept and the trailing blank falls outside.
    const Case cases[] = {
        {{dateLine, "a", "b", "c", "d"}, true, 1, "12/03/24", 1, 1},
        {{"title", "sub", dateLine, "c", "d"}, true, 3, "12/03/24", 3, 3},
        {{"title", "sub", "more", dateLine}, true, 4, "12/03/24", 4, 4},
        {{"a", "b", "c", "d", dateLine}, false, 0, "", 4, 4},
        // the first line holding "501" wins, wherever in the line it stands
        {{"x", "Level 501", dateLine}, true, 2, "", 2, 2},
        {{"a", placed({{30, "501"}, {12, " 1/ 2/99 "}})}, true, 2, " 1/ 2/99", 2, 2},
        // short date line: only the characters that exist
        {{placed({{1, "501"}, {12, "12/0"}})}, true, 1, "12/0", 1, 1},
        // a document shorter than its header
        {{"a", "b"}, false, 0, "", 4, 2},
        {{}, false, 0, "", 4, 0},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> lines(c.lines.begin(), c.lines.end());
        const DocumentDate d = finddocumentdate(lines);
        // front() on an empty vector is undefined, so the empty case gets its own label.
        SCOPED_TRACE(c.lines.empty() ? std::string("(empty)") : c.lines.front());
        EXPECT_EQ(d.found, c.found);
        EXPECT_EQ(d.dateLine, c.dateLine);
        EXPECT_EQ(d.date, q(c.date));
        EXPECT_EQ(d.linesConsumed, c.consumed);
        EXPECT_EQ(d.linesPresent, c.present);
    }
}

TEST(FindDocumentDate, SlicesBytesBeforeDecoding) {
    // A Windows-1252 byte before the date must not shift it.
    const std::string line = placed({{1, "\x96 501"}, {12, "\xe9/03/24"}});
    const std::vector<std::string_view> lines{line};
    // The expectation is written as UTF-8 so the comparison is between decoded characters, not
    // bytes.
    EXPECT_EQ(finddocumentdate(lines).date, QString::fromUtf8("\xc3\xa9/03/24"));
}

// ---- status tests --------------------------------------------------------------------------

TEST(ClassifyStatusLine, AppliesTheTestsInOrder) {
    using K = LineKind;
    struct Case {
        std::string line;
        K kind;
        bool replacement;
    };
    // STALLED far right in the description, with RELEASED at column 9; the line must still be an
    // entry without a replacement.
    const std::string stalledInText = placed({{2, "123"}, {9, "RELEASED"}, {88, "Fix STALLED"}});
    // Every test looks only at a word's first occurrence: RELEASED at column 1 hides the one at
    // column 9, so that line is skipped. OBSOLETE, S/C and W/D are the statuses that carry a
    // replacement. STALLED passes at column 9 or any later column, but not at 8. The header must
    // begin the line with exactly two blanks between its words.
    const Case cases[] = {
        {placed({{9, "OBSOLETE"}}), K::Entry, true},
        {placed({{9, "STALLED"}}), K::Entry, false},
        {placed({{10, "STALLED"}}), K::Entry, false},
        {placed({{120, "STALLED"}}), K::Entry, false},
        {placed({{9, "EX-UNTR"}}), K::Entry, false},
        {placed({{10, "EXPORT"}}), K::Entry, false},
        {placed({{10, "EX-LIM"}}), K::Entry, false},
        {placed({{11, "S/C"}}), K::Entry, true},
        {placed({{11, "W/D"}}), K::Entry, true},
        {placed({{11, "n/i"}}), K::Entry, false},
        {placed({{11, "n/r"}}), K::Entry, false},
        {placed({{9, "RELEASED"}}), K::Entry, false},
        {placed({{9, "UNTRIED"}}), K::Entry, false},
        {placed({{9, "LIMITED"}}), K::Entry, false},
        {placed({{9, "RESTRCTD"}}), K::Entry, false},
        {"Patch  Overall Status", K::HeaderBlock, false},
        {stalledInText, K::Entry, false},
        // one column off
        {placed({{8, "OBSOLETE"}}), K::Skip, false},
        {placed({{9, "EXPORT"}}), K::Skip, false},
        {placed({{10, "S/C"}}), K::Skip, false},
        {placed({{10, "RELEASED"}}), K::Skip, false},
        {placed({{8, "STALLED"}}), K::Skip, false},
        {" Patch  Overall", K::Skip, false},
        {"Patch Overall", K::Skip, false},
        // only the first occurrence counts
        {placed({{1, "RELEASED"}, {9, "RELEASED"}}), K::Skip, false},
        {placed({{1, "STALLED"}, {20, "STALLED"}}), K::Skip, false},
        {placed({{4, "S/C"}, {11, "S/C"}}), K::Skip, false},
        // comparisons are case-sensitive
        {placed({{9, "released"}}), K::Skip, false},
        {placed({{11, "N/I"}}), K::Skip, false},
        {"", K::Skip, false},
        {"RELEASED", K::Skip, false},
    };
    for (const Case& c : cases) {
        const StatusLine s = classifystatusline(c.line);
        EXPECT_EQ(s.kind, c.kind) << '"' << c.line << '"';
        EXPECT_EQ(s.carriesReplacement, c.replacement) << '"' << c.line << '"';
        // The current classifier marks every line imported, skipped and header lines included;
        // only the old classifier clears this.
        EXPECT_TRUE(s.imported) << '"' << c.line << '"';
    }
}

// The status word at column 11 still sets the replacement flag even though an earlier test in the
// order already decided the line is an entry.
TEST(ClassifyStatusLine, StalledInTheTextDoesNotCostAReplacement) {
    // "STALLED" in the description decides the line is an entry, but the status columns
    // say S/C, and an S/C entry carries its replacement.
    for (const char* status : {"S/C", "W/D"}) {
        const std::string line = placed({{2, "77"}, {11, status}, {88, "Calls STALLED on DPNSS"}});
        const StatusLine s = classifystatusline(line);
        EXPECT_EQ(s.kind, LineKind::Entry) << status;
        EXPECT_TRUE(s.carriesReplacement) << status;
    }
}

// Word statuses move one column left, to 8, while STALLED stays at 9 and S/C and W/D at 11. The
// three export words make an entry that is not imported, and EX-LIM does so even at column 1.
TEST(ClassifyOldStatusLine, UsesTheOldColumns) {
    using K = LineKind;
    struct Case {
        std::string line;
        K kind;
        bool replacement;
        bool imported;
    };
    const Case cases[] = {
        {placed({{8, "OBSOLETE"}}), K::Entry, true, true},
        {placed({{9, "STALLED"}}), K::Entry, false, true},
        {placed({{8, "EX-UNTR"}}), K::Entry, false, false},
        {placed({{8, "EXPORT"}}), K::Entry, false, false},
        {placed({{8, "EX-LIM"}}), K::Entry, false, false},
        {placed({{1, "EX-LIM"}}), K::Entry, false, false},
        {placed({{11, "S/C"}}), K::Entry, true, true},
        {placed({{11, "W/D"}}), K::Entry, true, true},
        {placed({{11, "n/i"}}), K::Entry, false, true},
        {placed({{11, "n/r"}}), K::Entry, false, true},
        {placed({{8, "RELEASED"}}), K::Entry, false, true},
        {placed({{8, "UNTRIED"}}), K::Entry, false, true},
        {placed({{8, "LIMITED"}}), K::Entry, false, true},
        {placed({{8, "RESTRCTD"}}), K::Entry, false, true},
        {"Patch  Overall", K::HeaderBlock, false, false},
        // the current document's columns are not the old one's
        {placed({{9, "RELEASED"}}), K::Skip, false, true},
        {placed({{9, "OBSOLETE"}}), K::Skip, false, true},
        {placed({{10, "EXPORT"}}), K::Skip, false, true},
        {placed({{8, "STALLED"}}), K::Skip, false, true},
        // an export word in the text does not drop a released patch
        {placed({{8, "RELEASED"}, {88, "See EX-LIM list"}}), K::Entry, false, true},
        {placed({{8, "EXPORT"}, {88, "Was STALLED"}}), K::Entry, false, false},
    };
    for (const Case& c : cases) {
        const StatusLine s = classifyOldStatusLine(c.line);
        EXPECT_EQ(s.kind, c.kind) << '"' << c.line << '"';
        EXPECT_EQ(s.carriesReplacement, c.replacement) << '"' << c.line << '"';
        // imported is checked only for entries; for skipped and header lines the table's values
        // are not compared.
        if (s.kind == K::Entry) {
            EXPECT_EQ(s.imported, c.imported) << '"' << c.line << '"';
        }
    }
}

// ---- records ---------------------------------------------------------------------------

TEST(BuildPatchRecord, TakesEveryFieldFromItsColumns) {
    Entry e;
    e.number = "AB12";
    e.status = "W/D";
    e.statusColumn = 11;
    e.firstRow = "I I . . .";
    e.secondRow = "Use patch 5678";
    e.recommended = " ";
    // Cells 1 to 4 read back as "PSTN SFTY SCTY": reversed, with the dash cell dropped.
    e.flags = {"SCTY", "----", "SFTY", "PSTN"};
    e.issue = "4";
    e.patchClass = "C";
    e.product = "S/M";
    // The empty third piece keeps its separator, which is why the expected text has two blanks
    // before DPNSS.
    e.application = {"ACD", "Console", "", "DPNSS"};
    e.description = {"Fault in the call", "-ing display", "", ""};
    const PatchRecord r = build(e, true);
    EXPECT_EQ(r.patchNumber, q("AB12"));
    EXPECT_EQ(r.status, q("W/D"));
    EXPECT_EQ(r.recommended, q(" "));
    EXPECT_EQ(r.issue, q("4"));
    EXPECT_EQ(r.patchClass, q("C"));
    EXPECT_EQ(r.product, q("S/M"));
    EXPECT_EQ(r.flags, q("PSTN SFTY SCTY"));
    EXPECT_EQ(r.application, q("ACD Console  DPNSS"));
    EXPECT_EQ(r.description, q("Fault in the calling display"));
    EXPECT_EQ(r.replacement, q("Use patch 5678"));
    EXPECT_EQ(r.levels[0], q("I"));
    EXPECT_EQ(r.levels[1], q("I"));
    for (size_t k = 2; k < r.levels.size(); ++k) {
        EXPECT_TRUE(r.levels[k].isEmpty()) << k;
    }

    // The same lines without the replacement flag.
    EXPECT_TRUE(build(e, false).replacement.isEmpty());
}

TEST(BuildPatchRecord, StatusIsTheStatusColumnsWhateverTestPassed) {
    Entry e;
    e.description = {"Line STALLED after transfer", "", "", ""};
    const auto lines = e.lines();
    EXPECT_EQ(classifystatusline(lines[0]).kind, LineKind::Entry);
    EXPECT_EQ(buildpatchrecord(views(lines), false).status, q("RELEASED"));
}

TEST(BuildPatchRecord, ShortLinesGiveEmptyOrShortenedFields) {
    Entry e;
    e.application = {"ACD", "", "", ""};
    e.description = {"Lost", "", "", ""};
    std::array<std::string, 4> lines = e.lines();
    // Cutting to 87 characters removes all of the description, while the application at 56
    // survives.
    lines[0] = lines[0].substr(0, 87);  // the description columns begin at 88
    PatchRecord r = buildpatchrecord(views(lines), false);
    EXPECT_EQ(r.application, q("ACD"));
    EXPECT_TRUE(r.description.isEmpty());

    lines[0] = lines[0].substr(0, 55);  // and the application columns at 56
    r = buildpatchrecord(views(lines), false);
    EXPECT_TRUE(r.application.isEmpty());
    EXPECT_TRUE(r.description.isEmpty());
    EXPECT_EQ(r.status, q("RELEASED"));

    // Four characters are a blank and then "123" of "1234A", so the number is cut to three
    // characters.
    lines[0] = lines[0].substr(0, 4);  // patch number cut at column 4
    EXPECT_EQ(buildpatchrecord(views(lines), false).patchNumber, q("123"));

    // Missing lines at the end of a document are passed as empty.
    const std::array<std::string_view, 4> cut{lines[0], {}, {}, {}};
    r = buildpatchrecord(cut, true);
    EXPECT_TRUE(r.recommended.isEmpty());
    EXPECT_TRUE(r.issue.isEmpty());
    EXPECT_TRUE(r.replacement.isEmpty());
}

TEST(BuildPatchRecord, JoinsDescriptionPieces) {
    struct Case {
        std::array<std::string, 4> pieces;
        const char* description;
    };
    // A piece starting with "-" joins the previous text without a blank. A trailing single "-" is
    // dropped, but a trailing "--" is kept. Runs of # or * in the text add Hash and Star words at
    // the end. A second piece that stays empty leaves "OK" out of the result, and a third and
    // fourth piece count only when the one before joined.
    const Case cases[] = {
        {{"Fault in the call", "-ing display", "", ""}, "Fault in the calling display"},
        {{"Abc", "def-", "", ""}, "Abcdef"},
        {{"Abc--", "def", "", ""}, "Abc-- def"},
        {{"Abc", "def--", "ghi--", ""}, "Abc def-- ghi--"},
        {{"OK", "", "", ""}, ""},
        {{"OK", "more text", "", ""}, "OK more text"},
        {{"OK", "-ay then", "", ""}, "OKay then"},
        {{"-abc", "", "", ""}, "abc"},
        // step two rebuilds the text from piece 1 as step one left it
        {{"Abc-", "def", "", ""}, "Abc def"},
        {{"Abc-", "", "", ""}, "Abc"},
        {{"one", "two", "-three", "four-"}, "one twothreefour"},
        {{"one", "two", "ab", "cd"}, "one two"},
        {{"one", "ab", "-", "x-"}, "one"},
        {{"", "", "", "tail end"}, "tail end"},
        {{"a", "-b", "", ""}, "ab"},
        {{"Fault", "", "-y", ""}, "Fault y"},
        {{"", "", "", ""}, ""},
        {{"Dial ## then", "*", "", ""}, "Dial ## then HashHash"},
        {{"Dial ## then", "* key", "", ""}, "Dial ## then * key HashHash Star"},
        {{"Code ####", "", "", ""}, "Code #### HashHashHash"},
        {{"Press ***", "", "", ""}, "Press *** StarStarStar"},
    };
    for (const Case& c : cases) {
        Entry e;
        e.description = c.pieces;
        EXPECT_EQ(build(e).description, q(c.description))
            << c.pieces[0] << '|' << c.pieces[1] << '|' << c.pieces[2] << '|' << c.pieces[3];
    }
}

TEST(BuildPatchRecord, KeepsEmptyApplicationPiecesSeparators) {
    Entry e;
    e.application = {"", "KELF", "", "Q931"};
    EXPECT_EQ(build(e).application, q("KELF  Q931"));
    e.application = {"", "", "", ""};
    EXPECT_TRUE(build(e).application.isEmpty());
}

TEST(BuildPatchRecord, DerivesLevelCellsFromTheMarkRows) {
    struct Case {
        const char* first;
        const char* second;
        std::vector<std::pair<size_t, const char*>> cells;  // 1-based cell, code
    };
    const Case cases[] = {
        {"I I", "Y L", {{1, "Y"}, {2, "L"}}},
        {"Y Y Y Y", "", {}},  // quick test: no I above, no L or Y below
        {"L L", ". .", {}},   // an L in the first row alone does not pass it
        {"I", "", {{1, "I"}}},
        {"I . Y", ". . .", {{1, "I"}, {3, "Y"}}},
        {". I", "L Y", {{1, "L"}, {2, "Y"}}},
        {"I", "L L L", {{1, "L"}, {2, "L"}, {3, "L"}}},
        {"IxYyLz", "", {{1, "I"}, {2, "Y"}, {3, "L"}}},  // odd positions only
        {"i y l", "y l", {}},
        // the 18th pair is the last stored; the 19th is read and dropped
        {". . . . . . . . . . . . . . . . . I I", "", {{18, "I"}}},
        {". . . . . . . . . . . . . . . . . . .", ". . . . . . . . . . . . . . . . . . Y", {}},
    };
    for (const Case& c : cases) {
        Entry e;
        e.firstRow = c.first;
        e.secondRow = c.second;
        std::array<QString, 18> expected;
        for (auto [cell, code] : c.cells) {
            expected[cell - 1] = q(code);
        }
        EXPECT_EQ(build(e).levels, expected) << c.first << " / " << c.second;
    }
}

TEST(BuildPatchRecord, CountsMarkPositionsFromTheFirstMark) {
    // Leading blanks of a row do not count: positions start at its first character.
    Entry e;
    e.firstRow = "      I";  // column 24, but position 1 of the trimmed row
    e.secondRow = "  . Y";   // Y at position 3 of the trimmed row
    const PatchRecord r = build(e);
    EXPECT_EQ(r.levels[0], q("I"));
    EXPECT_EQ(r.levels[1], q("Y"));
    // Cell 3 would come from position 5, which neither trimmed row reaches.
    EXPECT_TRUE(r.levels[3].isEmpty());
}

TEST(BuildPatchRecord, JoinsFlagsInReverseOrder) {
    struct Case {
        std::array<std::string, 4> cells;  // cells 1 to 4 as they stand in the document
        const char* flags;
    };
    // A leading blank appears when cell 4 is a dash and any other cell is a flag: its empty place
    // still takes a separator, while the other dash cells are dropped.
    const Case cases[] = {
        {{"----", "----", "----", "----"}, ""},
        {{"SCTY", "----", "----", "PSTN"}, "PSTN SCTY"},
        {{"SCTY", "----", "----", "----"}, " SCTY"},
        {{"SCTY", "PRVN", "SFTY", "PSTN"}, "PSTN SFTY PRVN SCTY"},
        {{"----", "----", "SFTY", "----"}, " SFTY"},
        {{"----", "PRVN", "----", "PSTN"}, "PSTN PRVN"},
    };
    for (const Case& c : cases) {
        Entry e;
        e.flags = c.cells;
        EXPECT_EQ(build(e).flags, q(c.flags)) << c.flags;
    }
}

TEST(BuildPatchRecord, RecommendedIsOneUntrimmedCharacter) {
    Entry e;
    e.recommended = "R";
    EXPECT_EQ(build(e).recommended, q("R"));
    e.recommended = " ";
    EXPECT_EQ(build(e).recommended, q(" "));
    auto lines = e.lines();
    // With the second line empty there is no character at column 1 to take.
    lines[1].clear();
    EXPECT_EQ(buildpatchrecord(views(lines), false).recommended, QString());
}

TEST(BuildPatchRecord, DecodesWindows1252AfterSlicing) {
    Entry e;
    e.number =
        "\xa3"
        "12";  // pound sign: one byte, one column
    // The bytes 0x96 and 0x80 are control codes in Latin-1, so only a Windows-1252 decode yields
    // the expected text. Slicing by bytes keeps every column where the layout put it.
    e.description = {"Caf\xe9 \x96 lobby", "", "", ""};
    e.application = {"\x80 tariff", "", "", ""};
    const PatchRecord r = build(e);
    EXPECT_EQ(r.patchNumber, QString::fromUtf8("\xc2\xa3"
                                               "12"));
    EXPECT_EQ(r.description, QString::fromUtf8("Caf\xc3\xa9 \xe2\x80\x93 lobby"));
    EXPECT_EQ(r.application, QString::fromUtf8("\xe2\x82\xac tariff"));
    EXPECT_EQ(r.status, q("RELEASED"));
}

// ---- the old-levels document ---------------------------------------------------------------

namespace {

// The old layout: status at column 8, a third mark row at column 21 of the third line, and fixed R
// and SCTY on the second line. It has no flag cells and no product column.
struct OldEntry {
    std::string number = "0456";
    std::string status = "RELEASED";
    std::string firstRow;
    std::string secondRow;
    std::string thirdRow;
    std::string issue = "2";
    std::string patchClass = "A";
    std::array<std::string, 4> application;
    std::array<std::string, 4> description;

    std::array<std::string, 4> lines() const {
        return {
            placed({{2, number},
                    {8, status},
                    {18, firstRow},
                    {56, application[0]},
                    {88, description[0]}}),
            placed({{1, "R"},
                    {8, "SCTY"},
                    {18, secondRow},
                    {56, application[1]},
                    {88, description[1]}}),
            placed({{3, issue},
                    {6, patchClass},
                    {21, thirdRow},
                    {56, application[2]},
                    {88, description[2]}}),
            placed({{56, application[3]}, {88, description[3]}}),
        };
    }
};

OldPatchRecord buildOld(const OldEntry& e, bool replacement = false) {
    const auto lines = e.lines();
    return buildOldPatchRecord(views(lines), replacement);
}

}  // namespace

TEST(BuildOldPatchRecord, TakesTheSharedFields) {
    OldEntry e;
    e.status = "OBSOLETE";
    e.secondRow = "See 0789";
    e.application = {"Keysystem", "", "", ""};
    e.description = {"Wrong tone on", "-ly on hold", "", ""};
    // "-ly" joins "on" with no blank, giving "only".
    const OldPatchRecord r = buildOld(e, true);
    EXPECT_EQ(r.patchNumber, q("0456"));
    EXPECT_EQ(r.issue, q("2"));
    EXPECT_EQ(r.patchClass, q("A"));
    EXPECT_EQ(r.application, q("Keysystem"));
    EXPECT_EQ(r.description, q("Wrong tone only on hold"));
    EXPECT_EQ(r.replacement, q("See 0789"));
    EXPECT_TRUE(r.product.isEmpty());
}

TEST(BuildOldPatchRecord, ProductComesFromTheMarkRows) {
    struct Case {
        const char* second;
        const char* third;
        const char* product;
    };
    const Case cases[] = {
        {"Y", "", "NyvoL "}, {"", "Y", "Nyvo-S"}, {". Y", ". . Y", "NyvoL Nyvo-S"},
        {"L L", "I I", ""},  {"", "", ""},
    };
    for (const Case& c : cases) {
        OldEntry e;
        e.secondRow = c.second;
        e.thirdRow = c.third;
        EXPECT_EQ(buildOld(e).product, q(c.product)) << c.second << " / " << c.third;
    }
}

TEST(BuildOldPatchRecord, ReadsAThirdMarkRowFromTheThirdCellOn) {
    struct Case {
        const char* first;
        const char* second;
        const char* third;
        std::vector<std::pair<size_t, const char*>> cells;
    };
    // In the fourth row the second row says Y for cell 3 and the third row says L, and the L wins.
    const Case cases[] = {
        // the third row's first two positions belong to no cell
        {"", "", "Y Y Y", {{3, "Y"}}},
        {"", "", "L L L", {}},  // quick test: the third row counts with Y only
        {"I", "", "L L L", {{1, "I"}, {3, "L"}}},
        {"I . I", ". . Y", ". . L", {{1, "I"}, {3, "L"}}},
        // 19 pairs read, cells 18 and 19 not stored
        {". . . . . . . . . . . . . . . . I I I", "", "", {{17, "I"}}},
    };
    for (const Case& c : cases) {
        OldEntry e;
        e.firstRow = c.first;
        e.secondRow = c.second;
        e.thirdRow = c.third;
        // The old record has 17 level cells, one fewer than the current one.
        std::array<QString, 17> expected;
        for (auto [cell, code] : c.cells) {
            expected[cell - 1] = q(code);
        }
        EXPECT_EQ(buildOld(e).levels, expected) << c.first << " / " << c.second << " / " << c.third;
    }
}

// ---- the update's own row ------------------------------------------------------------------

namespace {

// A row's values as text, "no value" marked, for comparing two ways of building it.
QStringList rowText(const RowValues& row) {
    QStringList out;
    for (int i = 0; i < row.size(); ++i) {
        const auto v = row.at(i);
        out << (v ? QString::fromUtf8(v->data(), static_cast<qsizetype>(v->size()))
                  : QStringLiteral("<none>"));
    }
    return out;
}

}  // namespace

// The update builds its rows straight from the bytes; they must be the rows the records give.
TEST(BuildPatchRow, GivesTheValuesOfTheRecord) {
    // The entries cover plain text, marks and flags with # and * in the description, Windows-1252
    // bytes, and an entry whose number, issue and recommended are all empty.
    std::vector<std::pair<Entry, bool>> entries;
    Entry plain;
    plain.description = {"Fault in the call", "-ing display", "", ""};
    plain.application = {"ACD", "DPNSS", "", ""};
    entries.push_back({plain, false});
    Entry marked = plain;
    marked.description = {"Key ## and *", "", "", ""};
    marked.firstRow = "I I";
    marked.secondRow = "Y L";
    marked.flags = {"SCTY", "----", "----", "PSTN"};
    entries.push_back({marked, true});
    Entry accented = plain;
    accented.description = {"Caf\xe9 \x80 tone", "", "", ""};  // Windows-1252 bytes
    accented.product = "L/T";
    accented.recommended = " ";
    entries.push_back({accented, false});
    Entry bare;
    bare.number = "";
    bare.issue = "";
    bare.recommended = "";
    bare.flags = {"----", "----", "----", "----"};
    entries.push_back({bare, true});

    // Both rows are refilled for each entry rather than made anew, so each comparison also covers
    // whatever the builders leave behind from the entry before.
    RowValues fromRecord;
    RowValues direct;
    for (const auto& [entry, replacement] : entries) {
        const auto lines = entry.lines();
        fullOutValues(buildpatchrecord(views(lines), replacement), fromRecord);
        buildPatchRow(views(lines), replacement, direct);
        EXPECT_EQ(rowText(direct), rowText(fromRecord)) << entry.description[0];
    }
    // And every entry of a generated document.
    const QByteArray doc = demo::generatePatchDocument(500, 11);
    // The scan holds views into doc, which therefore stays alive until the scan is done.
    DocumentScan scan(std::string_view(doc.constData(), static_cast<size_t>(doc.size())));
    int compared = 0;
    // runEntries calls this once per entry, with the entry's four lines and the replacement flag
    // that its status line gave.
    scan.runEntries([&](const std::array<std::string_view, 4>& lines, bool replacement) {
        fullOutValues(buildpatchrecord(lines, replacement), fromRecord);
        buildPatchRow(lines, replacement, direct);
        EXPECT_EQ(rowText(direct), rowText(fromRecord));
        ++compared;
    });
    // The count shows that the scan reached every entry of the generated document, not only that
    // the entries it did reach compared equal.
    EXPECT_EQ(compared, 500);
}
