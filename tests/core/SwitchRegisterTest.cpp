#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "database/DbError.h"
#include "lists/PatchListCheck.h"
#include "lists/TableLookup.h"
#include "platform/FileError.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "support/DocumentEntries.h"
#include "support/FixtureDb.h"
#include "support/ScratchHome.h"
#include "support/SwitchFolder.h"
#include "switches/SwitchRegister.h"
#include "update/UpdateRun.h"

using namespace wendle;
using namespace wendle::test;
using namespace wendle::switches;

namespace {

const CheckOptions kOptions{QStringLiteral("help@example.com"), fixedpath::Report, nullptr};

std::vector<QStringList> texts(const std::vector<SwitchRow>& rows) {
    std::vector<QStringList> out;
    for (const SwitchRow& r : rows) {
        out.push_back(rowTexts(r));
    }
    return out;
}

class Register : public ::testing::Test {
protected:
    void SetUp() override {
        switchfolder::fillTable(fx);
        folder = fx.dir() + QStringLiteral("/switches");
        switchfolder::writeFolder(folder);
    }
    std::vector<SwitchRow> rows() {
        SwitchRegister reg(fx.db().db(), kOptions);
        return *reg.rows(listingsIn(folder));
    }
    FixtureDb fx;
    QString folder;
};

TEST_F(Register, OneRowPerSwitchInAttentionOrder) {
    EXPECT_EQ(texts(rows()), switchfolder::expectedRows(folder));
}

TEST_F(Register, ColumnsAndTheirTexts) {
    EXPECT_EQ(columnTitles().size(), ColumnCount);
    for (const QStringList& row : switchfolder::expectedRows(folder)) {
        EXPECT_EQ(row.size(), ColumnCount);
    }
    // A switch needing several things says so for each.
    SwitchRow row;
    row.name = QStringLiteral("x");
    row.withdrawn = 1;
    row.update = 2;
    row.higherIssue = 1;
    EXPECT_EQ(rowTexts(row)[AttentionColumn], QStringLiteral("withdrawn, update, higher issue"));
    EXPECT_EQ(row.attention(), Attention::Withdrawn);
}

TEST_F(Register, ReportIsTheChecksTextAndLeavesTheFixedFileAlone) {
    ScratchHome home;
    SwitchRegister reg(fx.db().db(), kOptions);
    const QString listing = folder + QStringLiteral("/charlie.txt");
    TableLookup lookup(fx.db().db());
    const CheckOutcome single =
        checkListing(readFileBytes(listing).toStdString(), lookup, kOptions);
    EXPECT_EQ(reg.report(listing).report, single.report);
    EXPECT_TRUE(single.report.contains("102 3 A W/D Use 150\r\n"));
    EXPECT_FALSE(QFile::exists(mapFixedPath(fixedpath::Report)));
    EXPECT_THROW(reg.report(folder + QStringLiteral("/echo.txt")), FileError);
}

TEST_F(Register, ChangedByTheLastUpdateCountsListedPatchesTheUpdateTouched) {
    FixtureDb db;
    update::UpdateOptions options;
    const auto import = [&](const std::vector<Entry>& entries) {
        update::rebuildFullOut(db.db().db(), document("01/02/26", entries), options, {});
    };
    QTemporaryDir dir;
    switchfolder::writeListing(dir.path(), QStringLiteral("x.txt"),
                               switchfolder::patchLine("  101", "01") +
                                   switchfolder::patchLine("  102", "03") +
                                   switchfolder::patchLine("  104", "01"));
    switchfolder::writeListing(dir.path(), QStringLiteral("y.txt"),
                               switchfolder::patchLine("  104", "01"));
    const auto changed = [&] {
        SwitchRegister reg(db.db().db(), kOptions);
        QStringList out;
        const std::vector<SwitchRow> rows = *reg.rows(listingsIn(dir.path()));
        for (const SwitchRow& r : rows) {
            out << r.name + QLatin1Char('=') + rowTexts(r)[ChangedColumn] + QLatin1Char(' ') +
                       r.changedPatches.join(QLatin1Char(','));
        }
        return out.join(QLatin1Char('|'));
    };
    // No update recorded yet: nothing to say.
    db.addPatch(patchRow("101", "Fault"));
    EXPECT_EQ(changed(), QStringLiteral("x= |y= "));
    // The first update adds every row: patch 101 replaced, the others new.
    import({{"0101"}, {"0102", "3"}, { "0104" }});
    EXPECT_EQ(changed(), QStringLiteral("x=3 101,102,104|y=1 104"));
    // 101 withdrawn and 102 gone; 104 as it was; 200 new but listed nowhere.
    import({{"0101", "1", "W/D"}, {"0104"}, { "0200" }});
    EXPECT_EQ(changed(), QStringLiteral("x=2 101,102|y=0 "));
}

TEST_F(Register, SummaryAsCsv) {
    std::vector<SwitchRow> table = rows();
    table.resize(1);
    table.front().name = QStringLiteral("north, \"east\"");
    table.front().changedByLastUpdate = 4;
    table.front().changedSinceListing = 7;
    table.front().changedAtLeast = true;
    EXPECT_EQ(csv(table),
              QByteArray("Switch,Listing date,Patches listed,Up to date,Update available,"
                         "Withdrawn/superseded/obsolete,Higher issue not released,"
                         "Changed by the last update,Changed since the listing,Attention\r\n"
                         "\"north, \"\"east\"\"\",2026-03-01 09:30,2,1,0,1,0,4,at least 7,"
                         "withdrawn\r\n"));
    EXPECT_EQ(csv({}).count("\r\n"), 1);
    // Names outside Latin-1 stay themselves.
    table.front().name = QStringLiteral("Zürich ✓");
    EXPECT_TRUE(csv(table).contains("\r\nZ\xC3\xBCrich \xE2\x9C\x93,"));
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
    EXPECT_TRUE(reg.rows(listingsIn(missing))->empty());
}

TEST_F(Register, CancelledRefreshGivesNoRows) {
    SwitchRegister reg(fx.db().db(), kOptions);
    std::vector<std::pair<int, int>> seen;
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
    writeFileBytes(folder + QStringLiteral("/alpha.log"), "x");
    const std::vector<SwitchListing> listings = listingsIn(folder);
    EXPECT_EQ(listingNamed(listings, QStringLiteral("bravo")).path, folder + "/bravo.lst");
    EXPECT_EQ(listingNamed(listings, QStringLiteral("alpha.log")).path, folder + "/alpha.log");
    try {
        listingNamed(listings, QStringLiteral("alpha"));
        ADD_FAILURE();
    } catch (const Error& e) {
        EXPECT_EQ(e.message(), QStringLiteral("several listings are named 'alpha' (alpha.log, "
                                              "alpha.txt); give the file name"));
    }
    EXPECT_THROW(listingNamed(listings, QStringLiteral("golf")), Error);
    EXPECT_THROW(listingNamed(listings, QStringLiteral(".hidden")), Error);
}

// The lookups of one refresh: each number once, whatever the number of switches.
TEST(SharedLookup, AsksTheTableOncePerPatchNumber) {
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
    EXPECT_EQ(table.asked.value(QStringLiteral("101")), 1);
    // A failed lookup is asked again.
    EXPECT_EQ(table.asked.value(QStringLiteral("7")), 3);
    table.fail = false;
    shared.rows(QStringLiteral("7"));
    shared.rows(QStringLiteral("7"));
    EXPECT_EQ(table.asked.value(QStringLiteral("7")), 4);
}

}  // namespace

TEST(RegisterHistory, ChangedSinceTheListingCountsEveryUpdateAfterIt) {
    FixtureDb db;
    const auto utc = [](int month, int day, int hour = 12) {
        return QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::UTC);
    };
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
