/*
 * Tests the switch register, which reads a folder of per-switch patch listings, checks each
 * against the patch table and gives one row per switch with counts, change history and an
 * attention level. The Register fixture fills the table and writes a standard folder through the
 * switchfolder helpers; folderOf() writes ad hoc folders and rowsOf() builds a fresh
 * SwitchRegister over listingsIn() for each read. Other tests cover the single-listing report, CSV
 * export, finding a listing by name, byte-preserving file names, cancellation, a listing rewritten
 * while read, the shared lookup cache and the count of changes since a listing across recorded
 * updates.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <atomic>
#include <thread>

#include "database/DbError.h"
#include "lists/PatchListCheck.h"
#include "lists/TableLookup.h"
#include "platform/FileError.h"
#include "platform/FileName.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "support/DocumentEntries.h"
#include "support/FixtureDb.h"
#include "support/ScratchHome.h"
#include "support/SwitchFolder.h"
#include "switches/SharedLookup.h"
#include "switches/SwitchColumns.h"
#include "switches/SwitchCsv.h"
#include "switches/SwitchRegister.h"
#include "update/UpdateRun.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::lists;
using namespace wendle::test;
using namespace wendle::switches;

namespace {

// Options shared by every check and register here; the report path given is the fixed one that the
// report test confirms is never written.
const CheckOptions kOptions{QStringLiteral("help@example.com"), fixedpath::Report, nullptr};

std::vector<QStringList> texts(const std::vector<SwitchRow>& rows) {
    std::vector<QStringList> out;
    for (const SwitchRow& r : rows) {
        out.push_back(rowTexts(r));
    }
    return out;
}

// The report with its third line, which names where the report is, left out.
QByteArray withoutReportLine(const QByteArray& report) {
    // Split on line feeds only, so each kept line keeps its carriage return and the join restores
    // the bytes; a report of two lines or fewer comes back unchanged.
    QList<QByteArray> lines = report.split('\n');
    if (lines.size() > 2) {
        lines.removeAt(2);
    }
    return lines.join('\n');
}

class Register : public ::testing::Test {
protected:
    void SetUp() override {
        switchfolder::fillTable(fx);
        folder = fx.dir() + QStringLiteral("/switches");
        switchfolder::writeFolder(folder);
    }
    std::vector<SwitchRow> rows() { return rowsOf(folder); }
    // A new register per read, so nothing carries between reads; the result is dereferenced, as
    // the tests here expect every read without a progress callback to finish.
    std::vector<SwitchRow> rowsOf(const QString& dir) {
        SwitchRegister reg(fx.db().db(), kOptions);
        return *reg.rows(listingsIn(dir));
    }
    // A folder of its own holding these listings, by file name.
    QString folderOf(const std::vector<std::pair<QByteArray, QByteArray>>& files) {
        // The counter gives each call a directory of its own, case1, case2 and so on, so listings
        // written for one case never show up in another; each name is raw bytes turned into a name
        // that encodes back to them.
        const QString dir = fx.dir() + QStringLiteral("/case%1").arg(++m_cases);
        QDir().mkpath(dir);
        for (const auto& [name, bytes] : files) {
            switchfolder::writeListing(dir, decodeFileName(name), bytes);
        }
        return dir;
    }
    FixtureDb fx;
    QString folder;

private:
    int m_cases = 0;
};

TEST_F(Register, OneRowPerSwitchInAttentionOrder) {
    EXPECT_EQ(texts(rows()), switchfolder::expectedRows());
}

TEST_F(Register, ColumnsAndTheirTexts) {
    // Every column has info whose column index equals its position and a non-empty tooltip, and
    // every expected row fills every column.
    EXPECT_EQ(columnTitles().size(), ColumnCount);
    for (int c = 0; c < ColumnCount; ++c) {
        EXPECT_EQ(columnInfo()[size_t(c)].column, c);
        EXPECT_FALSE(columnInfo()[size_t(c)].toolTip.isEmpty());
    }
    for (const QStringList& row : switchfolder::expectedRows()) {
        EXPECT_EQ(row.size(), ColumnCount);
    }
    // A switch needing several things says so for each.
    SwitchRow row;
    row.name = QStringLiteral("x");
    row.withdrawn = 1;
    row.update = 2;
    row.higherIssue = 1;
    row.notInTable = 3;
    // The attention text names each need in the order withdrawn, update, higher issue, not in the
    // table, while attention() gives the first of them.
    EXPECT_EQ(rowTexts(row)[AttentionColumn],
              QStringLiteral("withdrawn, update, higher issue, not in the table"));
    EXPECT_EQ(row.attention(), Attention::Withdrawn);
}

// Each count column counts patch lines with at least one finding of its kind; a patch the
// table does not hold needs attention, after a higher issue and before an unreadable listing.
TEST_F(Register, CountColumnsCountPatchLines) {
    using switchfolder::patchLine;
    struct Case {
        const char* what;
        QByteArray listing;
        QStringList counts;  // listed, up to date, update, withdrawn, higher issue, not in table
        QString attention;
    };
    // Traces: 105 and 00105 are one patch number yet count as two withdrawn lines; listing 106
    // finds no row because the table stores 0106; number 00000 is counted as listed but in no
    // other column, so 104 alone makes the switch up to date.
    for (const Case& c : std::vector<Case>{
             {"two withdrawn rows at one issue",
              patchLine("  105", "01"),
              {"1", "0", "0", "1", "0", "0"},
              "withdrawn"},
             {"and an update",
              patchLine("  105", "01") + patchLine("  101", "01"),
              {"2", "0", "1", "1", "0", "0"},
              "withdrawn, update"},
             {"listed twice",
              patchLine("  105", "01") + patchLine("00105", "01"),
              {"2", "0", "0", "2", "0", "0"},
              "withdrawn"},
             {"not in the table",
              patchLine("  555", "01") + patchLine("  556", "01"),
              {"2", "0", "0", "0", "0", "2"},
              "not in the table"},
             {"stored as 0106",
              patchLine("  106", "01"),
              {"1", "0", "0", "0", "0", "1"},
              "not in the table"},
             {"with a higher issue",
              patchLine("  555", "01") + patchLine("  103", "01"),
              {"2", "0", "0", "0", "1", "1"},
              "higher issue, not in the table"},
             {"number 0 is no patch",
              patchLine("00000", "01") + patchLine("  104", "01"),
              {"2", "1", "0", "0", "0", "0"},
              "none"},
         }) {
        // Each case reads its own folder holding one listing, so exactly one row must come back.
        const std::vector<SwitchRow> found = rowsOf(folderOf({{"s.txt", c.listing}}));
        ASSERT_EQ(found.size(), 1u) << c.what;
        const QStringList t = rowTexts(found.front());
        // The six count columns sit side by side from ListedColumn on, in the order of the counts
        // field.
        EXPECT_EQ(t.mid(ListedColumn, 6), c.counts) << c.what;
        EXPECT_EQ(t[AttentionColumn], c.attention) << c.what;
    }

    // The order of what a switch needs: a patch not in the table after a higher issue.
    const QString dir = folderOf({
        {"a-missing.txt", patchLine("  555", "01")},
        {"b-fine.txt", patchLine("  104", "01")},
        {"c-higher.txt", patchLine("  103", "01")},
    });
    // A link to a missing target gives a switch whose listing cannot be read; it sorts after the
    // not-in-table switch and before the fine one.
    QFile::link(dir + QStringLiteral("/nowhere"), dir + QStringLiteral("/d-gone.txt"));
    // A link to itself: no file, but never left out without a word.
    QFile::link(dir + QStringLiteral("/e-loop.txt"), dir + QStringLiteral("/e-loop.txt"));
    QStringList names;
    for (const SwitchRow& r : rowsOf(dir)) {
        names << r.name;
    }
    // Higher issue first, then not in the table, then the two unreadable links, and the switch
    // needing nothing last.
    EXPECT_EQ(names, (QStringList{"c-higher", "a-missing", "d-gone", "e-loop", "b-fine"}));
    EXPECT_LT(Attention::HigherIssue, Attention::NotInTable);
    EXPECT_LT(Attention::NotInTable, Attention::Unreadable);
}

TEST_F(Register, ReportIsTheChecksTextAndLeavesTheFixedFileAlone) {
    ScratchHome home;
    SwitchRegister reg(fx.db().db(), kOptions);
    const QString listing = folder + QStringLiteral("/charlie.txt");
    TableLookup lookup(fx.db().db());
    // The same listing checked directly against the same table gives the reference report.
    const CheckOutcome single =
        checkListing(readFileBytes(listing).toStdString(), lookup, kOptions);
    const QByteArray report = reg.report(listing).report;
    EXPECT_EQ(withoutReportLine(report), withoutReportLine(single.report));
    // It names the listing it was made from, not a report file it never reaches.
    EXPECT_TRUE(report.contains("This list is in \"" + listing.toUtf8() + "\"\r\n"));
    EXPECT_TRUE(single.report.contains("This list is in \"c:\\patchlst.txt\"\r\n"));
    EXPECT_TRUE(single.report.contains("102 3 A W/D Use 150\r\n"));
    // Making the report through the register must not create the fixed report file.
    EXPECT_FALSE(QFile::exists(mapFixedPath(fixedpath::Report)));
    // Asking for echo.txt's report must throw FileError rather than return text.
    EXPECT_THROW(reg.report(folder + QStringLiteral("/echo.txt")), FileError);
}

TEST_F(Register, ChangedByTheLastUpdateCountsListedPatchesTheUpdateTouched) {
    // A fresh database of its own, so no update is recorded until the first import.
    FixtureDb db;
    update::UpdateOptions options;
    const auto import = [&](const std::vector<Entry>& entries) {
        update::rebuildFullOut(db.db().db(), document("01/02/26", entries), options, {});
    };
    QTemporaryDir dir;
    // x lists 101, 102 at issue 03, 104 and 123; y lists 104 alone.
    switchfolder::writeListing(
        dir.path(), QStringLiteral("x.txt"),
        switchfolder::patchLine("  101", "01") + switchfolder::patchLine("  102", "03") +
            switchfolder::patchLine("  104", "01") + switchfolder::patchLine("  123", "01"));
    switchfolder::writeListing(dir.path(), QStringLiteral("y.txt"),
                               switchfolder::patchLine("  104", "01"));
    const auto changed = [&] {
        SwitchRegister reg(db.db().db(), kOptions);
        QStringList out;
        const std::vector<SwitchRow> rows = *reg.rows(listingsIn(dir.path()));
        for (const SwitchRow& r : rows) {
            // Each switch as name=count followed by the patch numbers the last update changed, as
            // in x=3 101,102,104.
            out << r.name + QLatin1Char('=') + rowTexts(r)[ChangedColumn] + QLatin1Char(' ') +
                       r.changedPatches.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char('|'));
    };
    // No update recorded yet: nothing to say.
    EXPECT_EQ(changed(), QStringLiteral("x= |y= "));
    // The first update adds every row.
    import({{"101"}, {"102", "3"}, { "104" }});
    // The first import adds 101, 102 and 104, all listed by x, while 123 is in no import and so
    // never counts.
    EXPECT_EQ(changed(), QStringLiteral("x=3 101,102,104|y=1 104"));
    // 101 withdrawn and 102 gone; 104 as it was; 200 new but listed nowhere; 0123 new, but
    // the check looks up "123", which finds no row, so it is no change to the listed 123.
    import({{"101", "1", "W/D"}, {"104"}, {"0123"}, { "200" }});
    EXPECT_EQ(changed(), QStringLiteral("x=2 101,102|y=0 "));
}

TEST_F(Register, SummaryAsCsv) {
    // The first row in attention order, renamed to need CSV quoting: a comma and quotes, which are
    // doubled inside the quoted cell.
    std::vector<SwitchRow> table = rows();
    table.resize(1);
    table.front().name = QStringLiteral("north, \"east\"");
    table.front().changedByLastUpdate = 4;
    table.front().changedSinceListing = 7;
    // With changedAtLeast set, the count is written as "at least 7".
    table.front().changedAtLeast = true;
    EXPECT_EQ(csv(table),
              QByteArray("Switch,Listing date,Patches listed,Up to date,Update available,"
                         "Withdrawn/superseded/obsolete,Higher issue not released,"
                         "Not in the table,Changed by the last update,Changed since the listing,"
                         "Attention\r\n"
                         "\"north, \"\"east\"\"\",2026-03-01 09:30,2,1,0,1,0,0,4,at least 7,"
                         "withdrawn\r\n"));
    // No rows still gives the header line and its CRLF.
    EXPECT_EQ(csv({}).count("\r\n"), 1);
    // Names outside Latin-1 stay themselves.
    table.front().name = QStringLiteral("Zürich ✓");
    // The name is written as UTF-8 bytes.
    EXPECT_TRUE(csv(table).contains("\r\nZ\xC3\xBCrich \xE2\x9C\x93,"));

    // What a spreadsheet would run is written as text; the rest as it is.
    struct Case {
        QByteArray name;
        QByteArray cell;
    };
    // A cell starting with =, +, -, @, a tab or a carriage return gets a leading apostrophe; a
    // cell holding a comma or carriage return is also quoted; an = elsewhere changes nothing; an
    // undecodable byte is written as its backslash-x escape text.
    for (const Case& c : std::vector<Case>{
             {"=1+1", "'=1+1"},
             {"+1", "'+1"},
             {"-2+3", "'-2+3"},
             {"@SUM(A1)", "'@SUM(A1)"},
             {"=cmd|'x'!A0", "'=cmd|'x'!A0"},
             {"\tx", "'\tx"},
             {"\rx", "\"'\rx\""},
             {"=a,b", "\"'=a,b\""},
             {"a=1", "a=1"},
             {"Z\xfcrich", "Z\\xfcrich"},
         }) {
        // The name comes from raw bytes, as a listing's file name would.
        table.front().name = decodeFileName(c.name);
        EXPECT_TRUE(csv(table).contains("\r\n" + c.cell + ",2026-03-01"))
            << c.name.toStdString() << " gives " << csv(table).toStdString();
    }
}

TEST_F(Register, FolderThatCannotBeRead) {
    SwitchRegister reg(fx.db().db(), kOptions);
    struct Case {
        QString folder;
        int code;
        QString message;
    };
    const QString missing = fx.dir() + QStringLiteral("/none");
    const QString file = folder + QStringLiteral("/alpha.txt");
    // A missing folder and a path that is a file each give a FileError with its own code and a
    // message naming the path.
    for (const Case& c : std::vector<Case>{
             {missing, fileerr::PathNotFound,
              QStringLiteral("The folder of switch listings '%1' does not exist").arg(missing)},
             {file, fileerr::PathFileAccess,
              QStringLiteral("'%1' is not a folder of switch listings").arg(file)},
         }) {
        try {
            listingsIn(c.folder);
            ADD_FAILURE() << c.folder.toStdString();
        } catch (const FileError& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(e.message(), c.message);
        }
    }
    // An empty folder is no error.
    QDir().mkpath(missing);
    // Once the folder exists, though empty, reading it gives no rows rather than an error.
    EXPECT_TRUE(reg.rows(listingsIn(missing))->empty());
}

TEST_F(Register, CancelledRefreshGivesNoRows) {
    SwitchRegister reg(fx.db().db(), kOptions);
    std::vector<std::pair<int, int>> seen;
    // The callback is called with done and total as the refresh goes, 0, 1 then 2 of 6; returning
    // false at 2 cancels, and rows then gives no value.
    const auto result = reg.rows(listingsIn(folder), [&](int done, int total) {
        seen.emplace_back(done, total);
        return done < 2;
    });
    EXPECT_FALSE(result.has_value());
    // alpha, bravo, charlie, delta, echo, foxtrot: the hidden file and the subfolder are not
    // listings.
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{0, 6}, {1, 6}, {2, 6}}));
}

TEST_F(Register, ListingNamedBySwitchOrFileName) {
    SwitchRegister reg(fx.db().db(), kOptions);
    // A second listing for alpha, so that its bare name becomes ambiguous.
    writeFileBytes(folder + QStringLiteral("/alpha.log"), switchfolder::patchLine("  101", "02"));
    // No patch line: no switch of the table, so it does not make "bravo" ambiguous.
    writeFileBytes(folder + QStringLiteral("/bravo.txt"), "notes\r\n");
    const std::vector<SwitchListing> listings = listingsIn(folder);
    // bravo resolves to bravo.lst, the only bravo listing in the table.
    EXPECT_EQ(reg.listingNamed(listings, QStringLiteral("bravo")).path, folder + "/bravo.lst");
    // A full file name picks one listing even when the bare name is shared.
    EXPECT_EQ(reg.listingNamed(listings, QStringLiteral("alpha.log")).path, folder + "/alpha.log");
    try {
        reg.listingNamed(listings, QStringLiteral("alpha"));
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("several listings are named 'alpha' (alpha.log, "
                                              "alpha.txt); give the file name"));
    }
    // Files the table leaves out are refused as names that are not there.
    for (const char* name : {"golf", ".hidden", "foxtrot", "foxtrot.txt", "bravo.txt"}) {
        try {
            reg.listingNamed(listings, QString::fromLatin1(name));
            ADD_FAILURE() << name;
        } catch (const Error& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("no switch listing is named '%1'").arg(QLatin1String(name)));
        }
    }
}

// Two listings of one name: the table shows each by its file name.
TEST_F(Register, SameNamedListingsShowTheirFileNames) {
    using switchfolder::patchLine;
    // dup.txt and dup.lst share the name dup and both have patch lines; dup.log has none and gives
    // no row.
    const std::vector<SwitchRow> found = rowsOf(folderOf({
        {"dup.txt", patchLine("  104", "01")},
        {"dup.lst", patchLine("  104", "01")},
        {"dup.log", "no patch line\r\n"},
        {"Bravo.txt", patchLine("  104", "01")},
        {"alpha.txt", patchLine("  104", "01")},
    }));
    QStringList shown;
    for (const SwitchRow& r : found) {
        shown << rowTexts(r)[SwitchColumn];
    }
    // By name, letter case aside.
    EXPECT_EQ(shown, (QStringList{"alpha", "Bravo", "dup.lst", "dup.txt"}));
}

// File names that are not UTF-8 are listed, checked and opened by their bytes.
TEST_F(Register, NamesThatAreNotUtf8) {
    using switchfolder::patchLine;
    const QString dir = folderOf({
        {"Z\xfcrich.txt", patchLine("  102", "03")},      // Latin-1
        {"Z\xc3\xbcrich.txt", patchLine("  104", "01")},  // UTF-8
        {"bad\xc0\xaf.txt", patchLine("  104", "01")},    // an overlong slash
    });
    // Three listings, all with patch lines, including names that are not valid UTF-8.
    const std::vector<SwitchRow> found = rowsOf(dir);
    ASSERT_EQ(found.size(), 3u);
    // The Latin-1 name comes first because its 102 at issue 03 is withdrawn; its bytes survive the
    // round trip while its display shows a replacement character.
    EXPECT_EQ(encodeFileName(found[0].name), QByteArray("Z\xfcrich"));
    EXPECT_EQ(rowTexts(found[0])[AttentionColumn], QStringLiteral("withdrawn"));
    EXPECT_EQ(displayFileName(found[0].name), QStringLiteral("Z\uFFFDrich"));
    // Then by name: "bad" before "Zürich".
    EXPECT_EQ(escapeUndecodableBytes(found[1].name), QStringLiteral("bad\\xc0\\xaf"));
    EXPECT_EQ(found[2].name, QStringLiteral("Z\u00FCrich"));
    EXPECT_EQ(escapeUndecodableBytes(found[2].name), QStringLiteral("Z\u00FCrich"));
    SwitchRegister reg(fx.db().db(), kOptions);
    // The report opens the listing through its path rebuilt from those bytes.
    EXPECT_TRUE(reg.report(found[0].path).report.contains("102 3 A W/D Use 150\r\n"));
}

TEST(FileName, DecodesToWhatEncodesBack) {
    struct Case {
        QByteArray bytes;
        QString shown;
        QString escaped;
    };
    const QString r = QString(QChar::ReplacementCharacter);
    for (const Case& c : std::vector<Case>{
             {"plain.txt", "plain.txt", "plain.txt"},
             {"Z\xc3\xbcrich", "Z\u00FCrich", "Z\u00FCrich"},
             {"Z\xfcrich", "Z" + r + "rich", "Z\\xfcrich"},
             {"\xf0\x9f\x98\x80\x80", QStringLiteral("\U0001F600") + r,
              QStringLiteral("\U0001F600\\x80")},
             {"\xed\xb2\x80", r + r + r, "\\xed\\xb2\\x80"},               // an encoded surrogate
             {"\xc0\xaf", r + r, "\\xc0\\xaf"},                            // overlong
             {"end\xe2\x9c", "end" + r + r, "end\\xe2\\x9c"},              // cut short
             {"\xf4\x90\x80\x80", r + r + r + r, "\\xf4\\x90\\x80\\x80"},  // past U+10FFFF
             {"", "", ""},
         }) {
        // For each byte string, encoding the decoded name gives back the same bytes, display puts
        // a replacement character for each undecodable byte, escaping writes each such byte as
        // backslash-x and two hex digits, and hasUndecodableBytes agrees with whether display
        // needed a replacement.
        const QString name = decodeFileName(c.bytes);
        EXPECT_EQ(encodeFileName(name), c.bytes) << c.bytes.toHex().toStdString();
        EXPECT_EQ(displayFileName(name), c.shown) << c.bytes.toHex().toStdString();
        EXPECT_EQ(escapeUndecodableBytes(name), c.escaped) << c.bytes.toHex().toStdString();
        EXPECT_EQ(hasUndecodableBytes(name), c.shown.contains(r));
    }
}

// A listing rewritten in place while it is read never gives a row that looks clean: it is
// read again, or said to have changed.
TEST_F(Register, ListingRewrittenWhileItIsRead) {
    const QString dir = folderOf({});
    const QString path = dir + QStringLiteral("/busy.txt");
    QByteArray listing;
    // 2001 patch lines make each read long enough to overlap the writer's truncate and rewrite;
    // the last line, 102 at issue 03, is what makes the switch withdrawn.
    for (int i = 0; i < 2000; ++i) {
        listing += switchfolder::patchLine("  104", "01");
    }
    listing += switchfolder::patchLine("  102", "03");
    writeFileBytes(path, listing);
    std::atomic<bool> stop = false;
    std::thread writer([&] {
        // Truncated, then written again whole, as an editor saving in place does. (Written a
        // piece at a time, a writer starved between two pieces for longer than the register's
        // settling time, as under the sanitizers on a busy machine, leaves a short file that
        // no reader can tell from a short listing.)
        while (!stop) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                return;
            }
            f.write(listing);
            f.flush();
        }
    });
    SwitchRegister reg(fx.db().db(), kOptions);
    const SwitchListing busy{QStringLiteral("busy"), path, {}, 0};
    QStringList seen;
    // Twenty reads while the writer runs; each must give a row, either withdrawn from a whole read
    // or the changed-while-read text, never a clean or missing one.
    for (int i = 0; i < 20; ++i) {
        const std::optional<SwitchRow> row = reg.row(busy);
        seen << (row ? rowTexts(*row)[AttentionColumn] : QStringLiteral("(missing)"));
    }
    stop = true;
    writer.join();
    // Writes the listing once more so the settled read below starts from the whole file.
    writeFileBytes(path, listing);
    for (const QString& attention : seen) {
        EXPECT_TRUE(attention == QLatin1String("withdrawn") ||
                    attention == QLatin1String("cannot be checked: it changed while it was read"))
            << attention.toStdString();
    }
    // Once left alone, it reads whole.
    const std::optional<SwitchRow> settled = reg.row(busy);
    ASSERT_TRUE(settled.has_value());
    EXPECT_EQ(rowTexts(*settled)[AttentionColumn], QStringLiteral("withdrawn"));
    // All 2001 lines are counted once the file is left alone.
    EXPECT_EQ(settled->patchesListed, 2001);
}

// The lookups of one refresh: each number once, whatever the number of switches.
TEST(SharedLookup, AsksTheTableOncePerPatchNumber) {
    // A table stub that counts lookups per number and fails for 7 while fail is set.
    struct Counting : PatchLookup {
        std::vector<LookupRow> rows(const QString& number) override {
            ++asked[number];
            if (number == QLatin1String("7") && fail) {
                throw DbError(1, QStringLiteral("disk"));
            }
            return {{number, QStringLiteral("1"), QStringLiteral("A"), QStringLiteral("RELEASED"),
                     QString()}};
        }
        std::vector<RecommendedRow> recommended(const SoftwareLevel&) override { return {}; }
        QHash<QString, int> asked;
        bool fail = true;
    } table;
    SharedLookup shared(table);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(shared.rows(QStringLiteral("101")).front().patchNumber, QStringLiteral("101"));
        EXPECT_THROW(shared.rows(QStringLiteral("7")), DbError);
    }
    // Three rounds asked the table for 101 once: the first answer is kept for the refresh.
    EXPECT_EQ(table.asked.value(QStringLiteral("101")), 1);
    // A failed lookup is asked again.
    EXPECT_EQ(table.asked.value(QStringLiteral("7")), 3);
    table.fail = false;
    shared.rows(QStringLiteral("7"));
    shared.rows(QStringLiteral("7"));
    // Once 7 succeeds its answer is kept, so two more calls add only one lookup, making four.
    EXPECT_EQ(table.asked.value(QStringLiteral("7")), 4);
}

}  // namespace

TEST(RegisterHistory, ChangedSinceTheListingCountsEveryUpdateAfterIt) {
    FixtureDb db;
    // Instants in UTC, at noon unless an hour is given.
    const auto utc = [](int month, int day, int hour = 12) {
        return QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::UTC);
    };
    // options.now sets the time each import records as its update.
    const auto importAt = [&](const QDateTime& when, const std::vector<Entry>& entries) {
        update::UpdateOptions options;
        options.now = when;
        update::rebuildFullOut(db.db().db(), document("01/02/26", entries), options, {});
    };
    // 101, 102 and 104 are listed; the check looks up "104", never "0104".
    importAt(utc(1, 10), {{"101"}, {"102", "3"}, {"104"}, {"0104"}});
    importAt(utc(2, 10), {{"101", "1", "W/D"}, {"102", "3"}, {"104"}, {"0104"}});
    importAt(utc(3, 10), {{"101", "1", "W/D"}, {"102", "3"}, {"104"}, {"0104", "1", "W/D"}});
    importAt(utc(4, 10), {{"101", "1", "W/D"}, {"102", "3", "W/D"}, {"104"}, {"0104", "1", "W/D"}});

    struct Case {
        const char* what;
        QDateTime listed;
        const char* shown;
        const char* patches;
    };
    // Listed before the first recorded import, earlier changes are unknown, so the count is a
    // lower bound; a listing 400 ms after the last import still counts that import, so the times
    // are compared to the second.
    const std::vector<Case> cases = {
        {"before the oldest recorded update", utc(1, 1), "at least 3", "101,102,104"},
        {"between the first and second", utc(1, 20), "2", "101,102"},
        {"between the second and third: a change to 0104 is not one to 104", utc(2, 20), "1",
         "102"},
        {"in the second of the last update", utc(4, 10).addMSecs(400), "1", "102"},
        {"after every update", utc(4, 11), "0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        switchfolder::writeListing(
            dir.path(), QStringLiteral("x.txt"),
            switchfolder::patchLine("  101", "01") + switchfolder::patchLine("  102", "03") +
                switchfolder::patchLine("00104", "01") + switchfolder::patchLine("  104", "01"));
        // The listing's time is set through the file's modification time, which is what each case
        // varies.
        QFile file(dir.filePath(QStringLiteral("x.txt")));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(c.listed, QFileDevice::FileModificationTime);
        file.close();
        SwitchRegister reg(db.db().db(), kOptions);
        const std::vector<SwitchRow> rows = *reg.rows(listingsIn(dir.path()));
        ASSERT_EQ(rows.size(), 1U);
        EXPECT_EQ(rowTexts(rows.front())[ChangedSinceColumn], QString::fromLatin1(c.shown));
        EXPECT_EQ(rows.front().changedSincePatches.join(QLatin1Char(',')),
                  QString::fromLatin1(c.patches));
    }
}
