/*
 * Checks patch listings against the fixture's patch table and compares the report bytes with
 * expected ones. Each listing reaches the check in one of four ways: whole through checkListing,
 * in pieces through a ListingCheck and its sink, from a file through checkListingFile, or through
 * runListingCheck with a feed and an optional failure callback. The Check fixture fills one table
 * in SetUp, and its check helper builds a fresh TableLookup on each call. The helper keeps the
 * whole CheckOutcome in last, so counter assertions must follow the call they test. FailingLookup
 * makes every patch lookup throw, to reach the failure limit and abort paths.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "database/DbError.h"
#include "database/Schema.h"
#include "database/SoftwareLevel.h"
#include "lists/PatchListCheck.h"
#include "lists/TableLookup.h"
#include "platform/FileError.h"
#include "platform/InputFile.h"
#include "platform/TextFile.h"
#include "support/CheckReport.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::lists;
using namespace wendle::test;

namespace {

// Every expected report below is this header followed by the findings, so a change to the header
// format touches no single case.
const QByteArray kHeader = checkReportHeader(QStringLiteral("c:\\patchlst.txt"));

// No software level is set here, so these reports carry no recommended-patch section;
// MissingRecommendedPatchesOfALevel copies these options and sets one.
const CheckOptions kOptions{QStringLiteral("help@example.com"), QStringLiteral("c:\\patchlst.txt"),
                            nullptr};

// A patch line: number in positions 1-5, issue in 7-8, blanks at 6, 9, 11 and 12.
std::string patchLine(const char* number, const char* issue) {
    // For ("00101", " 2") this gives "00101  2 A  fitted 01/02/03"; the issue is used as given, so
    // callers pass two characters such as " 2" or "03" to fill positions 7-8.
    return std::string(number) + " " + issue + " A  fitted 01/02/03";
}

// Starts from patchRow with the description "Fault" and any extra fields, then sets the issue and
// status the case names.
FixtureDb::Row row(const char* number, const char* issue, const char* status,
                   const FixtureDb::Row& extra = {}) {
    FixtureDb::Row r = patchRow(QString::fromLatin1(number), QStringLiteral("Fault"), extra);
    r.insert(field::Issue, QString::fromLatin1(issue));
    r.insert(field::Status, QString::fromLatin1(status));
    return r;
}

class Check : public ::testing::Test {
protected:
    void SetUp() override {
        // Patch 101 has issues 1 to 3, all released, so the last row, which decides a finding, is
        // issue 3.
        for (const char* issue : {"1", "2", "3"}) {
            fx.addPatch(row("101", issue, "RELEASED"));
        }
        fx.addPatch(row("102", "1", "RELEASED"));
        // The replacement text of this withdrawn last row is what a W/D finding prints after its
        // status.
        fx.addPatch(row("102", "3", "W/D", {{field::Replacement, "Use 150"}}));
        fx.addPatch(row("103", "2", "S/C", {{field::Class, "B"}}));
        fx.addPatch(row("103", "3", "RELEASED"));
        fx.addPatch(row("0104", "1", "RELEASED"));  // other text than the listing's 104
        fx.addPatch(row("105", "x", "RELEASED"));   // an issue that is no number
        fx.addPatch(row("106", "1", "OBSOLETE"));   // no replacement
        fx.addPatch(row("107", "2", "n/r"));
        fx.addPatch(row("108", "2", "released"));  // statuses compare exactly
    }
    // Runs one whole listing and returns only the report bytes; the counters stay in last for the
    // test to read.
    QByteArray check(const std::string& listing, const CheckOptions& options = kOptions) {
        TableLookup lookup(fx.db().db());
        last = checkListing(listing, lookup, options);
        return last.report;
    }
    FixtureDb fx;
    CheckOutcome last;
};

// Each case is one CRLF-ended line against the SetUp table. As the cases show, a listed issue
// below the table's last row gives "Update to this issue." when that row is exactly RELEASED, and
// the higher-issue text with its status otherwise. An equal issue gives OK when RELEASED and the
// status with its replacement for W/D or OBSOLETE, and nothing for "released". A listed issue
// above the table's gives nothing.
TEST_F(Check, DecisionTable) {
    // The finding for a table issue above the listed one whose status is not exactly RELEASED;
    // each case appends the status and CRLF.
    const QByteArray higher =
        "This patch has a higher issue than the patch in the ZEL and has this status ";
    struct Case {
        std::string line;
        QByteArray findings;
    };
    const std::vector<Case> cases = {
        {patchLine("00101", " 2"), "101 3 A Update to this issue.\r\n"},
        {patchLine("00101", "03"), "101 3 A OK\r\n"},
        {patchLine("  101", "4 "), ""},
        {patchLine("00102", " 3"), "102 3 A W/D Use 150\r\n"},
        {patchLine("00102", " 2"), "102 3 A " + higher + "W/D\r\n"},
        // S/C on a row that is not the last: no replacement; the last row decides on its own.
        {patchLine("00103", " 2"), "103 2 B S/C\r\n103 3 B Update to this issue.\r\n"},
        {patchLine("  104", " 1"), ""},  // the lookup is by the exact text "104"
        {patchLine("00105", " 1"), ""},
        {patchLine("00106", " 1"), "106 1 A OBSOLETE \r\n"},
        {patchLine("00107", " 1"), "107 2 A " + higher + "n/r\r\n"},
        {patchLine("00108", " 1"), "108 2 A " + higher + "released\r\n"},
        {patchLine("00108", " 2"), ""},
        {patchLine("00999", " 1"), ""},  // not in the table
        {patchLine("00000", " 1"), ""},  // patch 0
        {patchLine("1x1  ", " 1"), ""},  // numbers that do not read are passed over
        {patchLine("00101", "ab"), ""},
        {patchLine("00101", "  "), ""},
        {"00101 02 A", ""},           // shorter than 12
        {"00101-02 A  fitted", ""},   // no blank at 6
        {"00101 02 A x fitted", ""},  // no blank at 12
    };
    for (const Case& c : cases) {
        // The failing line is streamed into the message so a broken case can be told from the
        // rest.
        EXPECT_EQ(check(c.line + "\r\n"), kHeader + c.findings) << c.line;
    }
}

TEST_F(Check, CountsFindingsForTheExitStatus) {
    // Five lines, one of them ended by a bare LF: four are patch lines and the last is passed
    // over, giving one OK, one update, one withdrawn and one higher-issue finding.
    check(patchLine("00101", " 3") + "\r\n" + patchLine("00101", " 2") + "\r\n" +
          patchLine("00102", " 3") + "\n" + patchLine("00107", " 1") + "\r\n" +
          "no patch line\r\n");
    EXPECT_EQ(last.patchLines, 4);
    EXPECT_EQ(last.ok, 1);
    EXPECT_EQ(last.update, 1);
    EXPECT_EQ(last.withdrawn, 1);
    EXPECT_EQ(last.higherIssue, 1);
    // Any of the non-OK findings needs attention, while a listing whose only finding is OK, even
    // with no line ending at all, does not.
    EXPECT_TRUE(last.needsAttention());
    check(patchLine("00101", " 3"));
    EXPECT_FALSE(last.needsAttention());
}

TEST_F(Check, BlocksAreCopiedAndTheirFourthLineExamined) {
    // A line starting LPAT in any letter case opens a block. That line itself is not copied; the
    // next four lines go to the report with CRLF endings, and only the fourth is then examined as
    // a patch line. "Switch 4 listing" is no patch line, since position 6 holds a letter.
    const std::string listing =
        "Switch 4 listing\r\n"
        "lPaT:\r\n"
        "PATCH ISSUE\r\n" +
        patchLine("00101", " 2") + "\r\n" +           // copied, not examined
        "\r\n" + patchLine("00101", " 3") + "\r\n" +  // fourth: examined
        patchLine("00102", " 3") + "\r\n";
    EXPECT_EQ(check(listing), kHeader + "PATCH ISSUE\r\n" +
                                  QByteArray::fromStdString(patchLine("00101", " 2")) + "\r\n\r\n" +
                                  QByteArray::fromStdString(patchLine("00101", " 3")) + "\r\n" +
                                  "101 3 A OK\r\n102 3 A W/D Use 150\r\n");

    // Near the end only the lines that exist are copied, and the last of them is examined.
    EXPECT_EQ(check("LPAT\r\nheader\r\n" + patchLine("00101", " 3")),
              kHeader + "header\r\n" + QByteArray::fromStdString(patchLine("00101", " 3")) +
                  "\r\n101 3 A OK\r\n");
    // A block opened on the last line has nothing to copy, and an empty listing gives the header
    // alone.
    EXPECT_EQ(check("x\r\nLPAT"), kHeader);
    EXPECT_EQ(check(""), kHeader);
}

TEST_F(Check, BlockLinesAreCopiedByteForByte) {
    // Block lines pass as raw bytes with no code-page conversion: 0xE9 and 0x80 come out
    // unchanged, empty lines stay empty, and the unterminated "end" gains CRLF.
    const std::string listing = "LPAT\r\nCaf\xe9 \x80\r\n\r\n\r\nend";
    EXPECT_EQ(check(listing), kHeader + "Caf\xe9 \x80\r\n\r\n\r\nend\r\n");
}

TEST_F(Check, MissingRecommendedPatchesOfALevel) {
    // With a level set, the report ends with a blank line, a heading naming the level, and each
    // recommended (R), released patch whose level column holds Y but which the listing lacks,
    // printed with the first line of its description. Rows 203 to 206 each fail one of these
    // conditions and are left out.
    fx.addPatch(row("201", "1", "RELEASED", {{field::Recommended, "R"}, {"6 3", "Y"}}));
    fx.addPatch(row("202", "4", "RELEASED",
                    {{field::Recommended, "R"},
                     {"6 3", "Y"},
                     {field::Description, "Lamp stays lit\r\nafter a restart"}}));
    fx.addPatch(row("203", "1", "RELEASED", {{field::Recommended, " "}, {"6 3", "Y"}}));
    fx.addPatch(row("204", "1", "W/D", {{field::Recommended, "R"}, {"6 3", "Y"}}));
    fx.addPatch(row("205", "1", "RELEASED", {{field::Recommended, "R"}, {"6 3", "L"}}));
    fx.addPatch(row("206", "1", "RELEASED", {{field::Recommended, "R"}, {"6 4", "Y"}}));
    CheckOptions options = kOptions;
    // Index 16 of currentLevels is the level the heading shows as 6.3.
    options.level = &currentLevels()[16];  // 6.3
    const QByteArray report = check(patchLine("00201", " 1") + "\r\n", options);
    EXPECT_EQ(report, kHeader +
                          "201 1 A OK\r\n\r\n"
                          "Recommended released patches for software level 6.3 that this "
                          "listing does not hold:\r\n"
                          "202 4 A Lamp stays lit\r\n");
    // The missing patch is counted, but it does not by itself need attention.
    EXPECT_EQ(last.missingRecommended, 1);
    EXPECT_FALSE(last.needsAttention());

    // When every such patch is listed, the heading is followed by "None.".
    check(patchLine("00201", " 1") + "\r\n" + patchLine("00202", " 4"), options);
    EXPECT_TRUE(last.report.endsWith("hold:\r\nNone.\r\n"));
}

// A lookup whose table cannot be read.
class FailingLookup : public PatchLookup {
public:
    // Every row lookup throws a DbError, so each patch line that reaches the lookup counts as a
    // failure; recommended gives nothing.
    std::vector<LookupRow> rows(const QString&) override {
        throw DbError(1, QStringLiteral("no such table: FULL OUT"));
    }
    std::vector<RecommendedRow> recommended(const SoftwareLevel&) override { return {}; }
};

// Lookup failures add no findings. At 99 failures the check still reads to the end. The 100th
// failure aborts it, keeps its message in failure and stops reading, so the later LPAT block is
// never copied.
TEST(CheckFailures, TheHundredthFailureEndsTheCheck) {
    FailingLookup lookup;
    std::string listing;
    for (int i = 0; i < 99; ++i) {
        listing += patchLine("00101", " 1") + "\r\n";
    }
    CheckOutcome outcome = checkListing(listing, lookup, kOptions);
    EXPECT_EQ(outcome.failures, 99);
    EXPECT_FALSE(outcome.aborted);
    EXPECT_EQ(outcome.report, kHeader);

    listing += patchLine("00101", " 1") + "\r\nLPAT\r\nnot copied\r\n";
    outcome = checkListing(listing, lookup, kOptions);
    EXPECT_EQ(outcome.failures, 100);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.failure, QStringLiteral("no such table: FULL OUT"));
    EXPECT_EQ(outcome.report, kHeader);
}

TEST(CheckFailures, UnreadableListingOrUnwritableReport) {
    QTemporaryDir dir;
    FailingLookup lookup;
    const QString report = dir.filePath(QStringLiteral("patchlst.txt"));
    // Even when the listing cannot be opened, the header is written and the read failure comes
    // back as an aborted outcome; a report path in a missing folder ends in a write failure that
    // names that folder.
    CheckOutcome outcome =
        checkListingFile(dir.filePath(QStringLiteral("absent.lis")), report, lookup, kOptions);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.failure, QStringLiteral("Cannot read '%1': File not found")
                                   .arg(dir.filePath(QStringLiteral("absent.lis"))));
    EXPECT_EQ(readFileBytes(report), kHeader);  // the report holds the header lines only

    writeFileBytes(dir.filePath(QStringLiteral("switch.lis")), "no patches here\r\n");
    outcome =
        checkListingFile(dir.filePath(QStringLiteral("switch.lis")),
                         dir.filePath(QStringLiteral("no/dir/patchlst.txt")), lookup, kOptions);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.failure, QStringLiteral("Cannot write '%1': Folder '%2' not found")
                                   .arg(dir.filePath(QStringLiteral("no/dir/patchlst.txt")),
                                        dir.filePath(QStringLiteral("no/dir"))));
}

// The check reads a listing a piece at a time; wherever the pieces split a line, or a CR
// from its LF, the report is byte for byte the one the whole listing gives.
TEST_F(Check, ThePiecesOfAListingGiveTheReportOfTheWhole) {
    // The listings mix bare CR, bare LF and CRLF endings, empty lines, a 3000-byte line inside a
    // block, and endings with no terminator or with a lone CR that a piece boundary could part
    // from a following LF.
    const std::vector<std::string> listings = {
        patchLine("00101", " 2") + "\r\n" + patchLine("00102", " 3") + "\r\n",
        patchLine("00101", " 2") + "\r" + patchLine("00102", " 3") + "\n" +
            patchLine("00103", " 2") + "\r\n\r\n\n\r" + patchLine("00101", "03"),
        "LPAT\r\nhead\r\n\r\n" + std::string(3000, '-') + "\r\n" + patchLine("00102", " 2") +
            "\r\n" + patchLine("00101", " 1"),
        // Blocks cut short by the end: the last line read is examined all the same.
        "lpat\n" + patchLine("00101", " 1") + "\n" + patchLine("00102", " 3"),
        "x\r\n" + patchLine("00101", " 3").replace(0, 4, "LPAT"),
        "LPAT\r\n" + patchLine("00101", " 1") + "\r",
    };
    for (const std::string& listing : listings) {
        const QByteArray whole = check(listing);
        // With pieces of one byte every pair of bytes is split, including each CR and the LF after
        // it; the larger sizes cut lines at varying places.
        for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(13), size_t(64)}) {
            TableLookup lookup(fx.db().db());
            QByteArray report;
            // The sink appends each chunk the check hands it, so the header and findings arrive
            // through this callback rather than as a returned report.
            ListingCheck check(lookup, kOptions, [&report](std::string_view bytes) {
                report.append(bytes.data(), qsizetype(bytes.size()));
            });
            for (size_t at = 0; at < listing.size(); at += piece) {
                check.feed(std::string_view(listing).substr(at, piece));
            }
            // finish examines the last line left without a terminator, as the whole-listing run
            // does.
            const CheckOutcome outcome = check.finish();
            EXPECT_EQ(report, whole) << "pieces of " << piece << " of " << listing;
            // last still holds the outcome of the whole-listing run above, so the pieced run must
            // count the same patch lines.
            EXPECT_EQ(outcome.patchLines, last.patchLines);
        }
    }
    // CR, LF and CRLF each end one line, and the empty lines between them are passed over; 103's
    // S/C row and its released last row each give a finding.
    EXPECT_EQ(check(listings[1]), kHeader +
                                      "101 3 A Update to this issue.\r\n102 3 A W/D Use 150\r\n"
                                      "103 2 B S/C\r\n103 3 B Update to this issue.\r\n"
                                      "101 3 A OK\r\n");
    EXPECT_EQ(check(listings[4]), kHeader);  // "LPAT" at the end, unlike a patch line
    // The lone CR at the end still ends the line, which as the block's only line is copied and
    // then examined.
    EXPECT_EQ(check(listings[5]), kHeader + QByteArray::fromStdString(patchLine("00101", " 1")) +
                                      "\r\n101 3 A Update to this issue.\r\n");
}

// However long a line, the check keeps only its first positions: a block's line goes to the
// report as it comes, and any other is passed over as it comes.
TEST_F(Check, ALineOfAnyLengthIsCopiedOrPassedOverWhole) {
    // 5 << 20 is 5,242,880 bytes. The first such line, outside a block, adds nothing to the
    // report; the second, first of the LPAT block, appears whole, and the block's fourth line is
    // examined.
    const std::string longLine(5 << 20, 'z');
    const QByteArray report =
        check(longLine + "\r\nLPAT\r\n" + longLine + "\r\n1\r\n2\r\n" + patchLine("00101", " 3"));
    EXPECT_EQ(report, kHeader + QByteArray::fromStdString(longLine) + "\r\n1\r\n2\r\n" +
                          QByteArray::fromStdString(patchLine("00101", " 3")) +
                          "\r\n101 3 A OK\r\n");
}

TEST(CheckFailures, AListingThatChangesWhileCheckedIsReported) {
    QTemporaryDir dir;
    FailingLookup lookup;
    const QString path = dir.filePath(QStringLiteral("switch.lis"));
    // The file is opened at 300000 bytes and cut to 11 in place before feeding, so feedListing
    // throws a FileError saying it changed, and the sink holds only the header.
    writeFileBytes(path, QByteArray(300000, 'x'));
    InputFile listing(path);
    QByteArray report;
    ListingCheck check(lookup, kOptions, [&report](std::string_view bytes) {
        report.append(bytes.data(), qsizetype(bytes.size()));
    });
    // Cut in place: a file put in its stead would leave the open one as it was.
    ASSERT_TRUE(QFile::resize(path, 11));
    try {
        feedListing(listing, check);
        FAIL() << "a listing cut short was read as whole";
    } catch (const FileError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Cannot read '%1': It changed while it was read").arg(path));
    }
    EXPECT_EQ(report, kHeader);
}

TEST(CheckLines, WholeNumbers) {
    // wholeNumber allows blanks around the digits and refuses an inner blank, a sign and the
    // eleven nines; startsBlock needs all four letters of LPAT, in any case, from the first
    // position.
    EXPECT_EQ(wholeNumber(" 07  "), 7);
    EXPECT_EQ(wholeNumber("1 2"), std::nullopt);
    EXPECT_EQ(wholeNumber("-1"), std::nullopt);
    EXPECT_EQ(wholeNumber("99999999999"), std::nullopt);
    EXPECT_TRUE(startsBlock("LpAt"));
    EXPECT_FALSE(startsBlock("LPA"));
    EXPECT_FALSE(startsBlock(" LPAT"));
}

}  // namespace

// One listing through the check: a listing that cannot be read on ends the check where it
// got to when the caller takes its failures, and goes to the caller otherwise; a report that
// cannot be written always goes to the caller.
TEST_F(Check, OneListingThroughTheCheckAndItsFailures) {
    // The listing failure the feed throws after its first line; its message is what the callback,
    // the outcome or the caller must then see.
    const FileError gone(fileerr::DeviceIO, QStringLiteral("Cannot read 'switch.lis': gone"),
                         QStringLiteral("gone"));
    // The report after the first line alone: the header plus that line's update finding.
    const QByteArray finding = kHeader + "101 3 A Update to this issue.\r\n";
    struct Case {
        const char* what;
        bool listingFails;
        bool reportFails;
        bool takesFailures;
        bool throws;
        QByteArray report;
    };
    const Case cases[] = {
        {"read whole", false, false, true, false, finding},
        {"listing cut short, failures taken", true, false, true, false, finding},
        {"listing cut short, failures not taken", true, false, false, true, finding},
        {"report unwritable", false, true, true, true, kHeader},
        {"both", true, true, true, true, kHeader},
    };
    for (const Case& c : cases) {
        TableLookup lookup(fx.db().db());
        QByteArray report;
        // Once the report holds as many bytes as the header, every further write throws in the
        // cases that fail the report, so such a report ends up as the header alone.
        const ReportSink sink = [&](std::string_view bytes) {
            if (c.reportFails && report.size() >= kHeader.size()) {
                throw FileError(fileerr::DeviceIO, QStringLiteral("Cannot write 'report'"));
            }
            report.append(bytes.data(), qsizetype(bytes.size()));
        };
        // Feeds the first patch line with its CRLF, then either throws the listing failure or
        // feeds a final line with no terminator.
        const ListingFeed feed = [&](ListingCheck& check) {
            check.feed(patchLine("00101", " 2") + "\r\n");
            if (c.listingFails) {
                throw gone;
            }
            check.feed(patchLine("00101", " 3"));  // a line the cut left out
        };
        QStringList told;
        // Records each listing failure handed to the callback; cases that take no failures pass an
        // empty ListingFailure instead.
        const ListingFailure taken = [&told](const FileError& e) { told << e.message(); };
        std::optional<CheckOutcome> outcome;
        QString thrown;
        try {
            outcome = runListingCheck(lookup, kOptions, sink, feed,
                                      c.takesFailures ? taken : ListingFailure());
        } catch (const FileError& e) {
            thrown = e.message();
        }
        // An empty optional means runListingCheck threw rather than returned.
        EXPECT_EQ(!outcome, c.throws) << c.what;
        // A taken listing failure is told once and aborts the outcome with its message, with only
        // the first line counted.
        if (c.listingFails && !c.throws) {
            EXPECT_EQ(told, QStringList{gone.message()}) << c.what;
            EXPECT_TRUE(outcome->aborted) << c.what;
            EXPECT_EQ(outcome->failure, gone.message()) << c.what;
            EXPECT_EQ(outcome->patchLines, 1) << c.what;
        } else {
            EXPECT_TRUE(told.isEmpty()) << c.what;
        }
        if (!c.listingFails && !c.throws) {
            EXPECT_FALSE(outcome->aborted) << c.what;
            EXPECT_EQ(outcome->patchLines, 2) << c.what;
        }
        // In the "both" case the write failure is what reaches the caller, and the callback is not
        // told.
        if (c.throws) {
            EXPECT_EQ(thrown,
                      c.reportFails ? QStringLiteral("Cannot write 'report'") : gone.message())
                << c.what;
        }
        // Only a run that reads both lines and writes freely adds the OK finding for the second
        // line.
        EXPECT_EQ(report, c.listingFails || c.reportFails ? c.report : c.report + "101 3 A OK\r\n")
            << c.what;
    }
}
