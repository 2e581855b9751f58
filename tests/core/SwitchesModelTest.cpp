/*
 * Tests SwitchesModel, the table model behind the switches window, which holds one SwitchRow per
 * row. Small factories build rows in each state a listing can be in, all starting from named, and
 * CellsOfARow reads each cell by role from a one-row model. A whole reading calls setFolder, then
 * startReading for the listings, then SwitchRegister::rows for their rows, then setRows with both.
 * After that, changes reports the listings that differ on disk, and apply updates the model from
 * those alone. A folder that gives no listings leaves the model empty, with a summary saying why.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "platform/FileName.h"
#include "platform/FixedPath.h"
#include "support/FixtureDb.h"
#include "support/SwitchFolder.h"
#include "switches/SwitchColumns.h"
#include "switches/SwitchRegister.h"
#include "switches/SwitchesModel.h"

using namespace wendle;
using namespace wendle::platform;
using namespace wendle::lists;
using namespace wendle::test;
using namespace wendle::switches;

namespace {

// Options for every SwitchRegister the tests build; the report goes to the fixed report path.
const CheckOptions kRegisterOptions{QStringLiteral("help@example.com"), fixedpath::Report, nullptr};

// A readable row whose four listed patches are all up to date, with file <name>.txt under
// /listings and the fixture's listing time, so it needs no attention.
SwitchRow named(const char* name) {
    SwitchRow row;
    row.name = QString::fromUtf8(name);
    row.fileName = row.name + QStringLiteral(".txt");
    row.path = QStringLiteral("/listings/") + row.fileName;
    row.listingDate = switchfolder::listingTime();
    row.patchesListed = 4;
    row.upToDate = 4;
    return row;
}

// Three of Bravo's four patches have an update, so its attention is update. Two patches, 101 and
// 104, changed with the last update, and none changed since the listing.
SwitchRow withUpdate() {
    SwitchRow row = named("Bravo");
    row.upToDate = 1;
    row.update = 3;
    row.changedByLastUpdate = 2;
    row.changedPatches = QStringList{"101", "104"};
    row.changedSinceListing = 0;
    return row;
}

// The reason is what the attention cell shows, lower-cased after "cannot be checked: ", while the
// error is the tooltip on every cell but the name.
SwitchRow unreadable() {
    SwitchRow row = named("echo");
    row.error = QStringLiteral("Cannot read '/listings/echo.txt': File not found");
    row.reason = QStringLiteral("File not found");
    return row;
}

// changedAtLeast makes the count show as "at least 3"; one patch not in the table gives the
// attention NotInTable.
SwitchRow changedSince() {
    SwitchRow row = named("golf");
    row.notInTable = 1;
    row.changedSinceListing = 3;
    row.changedAtLeast = true;
    row.changedSincePatches = QStringList{"101", "102", "103"};
    return row;
}

// Its file name holds a byte that does not decode, which the model shows as U+FFFD in the name
// column.
SwitchRow sharingItsName() {
    SwitchRow row = named("alpha");
    row.sameName = true;
    row.fileName = decodeFileName("alpha\xe9.lst");
    row.path = QStringLiteral("/listings/") + row.fileName;
    return row;
}

}  // namespace

// What each cell of a row says to the window: its text, what its column sorts it by, its
// tooltip, its alignment, the name ties stand by, and the row's attention.
TEST(SwitchesModel, CellsOfARow) {
    // An invalid variant: the expected value wherever the model gives no data for a role.
    const QVariant none;
    // Stored as an int because alignments are compared as integers in the loop below, where the
    // model's Qt::Alignment is converted.
    const int right = int(Qt::AlignRight | Qt::AlignVCenter);
    struct Case {
        SwitchRow row;
        int column;
        int role;
        QVariant expected;
    };
    // The name sorts by its lower-cased form, then by the name as written, joined by a newline:
    // "Alpha" gives "alpha\nAlpha", so case only breaks ties. NameRole is the same on every
    // column: the lower-cased shown name, then the path. Rows that tie on a column therefore stand
    // in name order.
    const Case cases[] = {
        {named("Alpha"), SwitchColumn, Qt::DisplayRole, QStringLiteral("Alpha")},
        {named("Alpha"), SwitchColumn, SwitchesModel::SortRole, QStringLiteral("alpha\nAlpha")},
        {named("Alpha"), SwitchColumn, Qt::ToolTipRole, QStringLiteral("Alpha")},
        {named("Alpha"), SwitchColumn, SwitchesModel::NameRole,
         QStringLiteral("alpha\n/listings/Alpha.txt")},
        {named("Alpha"), ListedColumn, SwitchesModel::NameRole,
         QStringLiteral("alpha\n/listings/Alpha.txt")},
        {named("Alpha"), DateColumn, Qt::DisplayRole, switchfolder::kListingDate},
        {named("Alpha"), DateColumn, SwitchesModel::SortRole, switchfolder::listingTime()},
        {named("Alpha"), UpToDateColumn, Qt::DisplayRole, QStringLiteral("4")},
        {named("Alpha"), UpToDateColumn, SwitchesModel::SortRole, 4},
        {named("Alpha"), UpToDateColumn, Qt::TextAlignmentRole, right},
        {named("Alpha"), SwitchColumn, Qt::TextAlignmentRole, none},
        {named("Alpha"), AttentionColumn, Qt::TextAlignmentRole, none},
        {named("Alpha"), AttentionColumn, Qt::DisplayRole, QStringLiteral("none")},
        {named("Alpha"), AttentionColumn, SwitchesModel::AttentionRole, int(Attention::None)},
        {named("Alpha"), AttentionColumn, SwitchesModel::SortRole, int(Attention::None)},
        {named("Alpha"), UpToDateColumn, Qt::ToolTipRole, none},
        // No stored update: no value, sorted below any count.
        {named("Alpha"), ChangedColumn, Qt::DisplayRole, QString()},
        {named("Alpha"), ChangedColumn, SwitchesModel::SortRole, -1},
        {named("Alpha"), ChangedSinceColumn, SwitchesModel::SortRole, -1},
        {named("Alpha"), SwitchColumn, SwitchesModel::PathRole,
         QStringLiteral("/listings/Alpha.txt")},

        {withUpdate(), UpdateColumn, Qt::DisplayRole, QStringLiteral("3")},
        {withUpdate(), AttentionColumn, Qt::DisplayRole, QStringLiteral("update")},
        {withUpdate(), WithdrawnColumn, SwitchesModel::AttentionRole, int(Attention::Update)},
        {withUpdate(), ChangedColumn, Qt::DisplayRole, QStringLiteral("2")},
        {withUpdate(), ChangedColumn, Qt::ToolTipRole, QStringLiteral("101, 104")},
        {withUpdate(), ChangedSinceColumn, Qt::DisplayRole, QStringLiteral("0")},
        {withUpdate(), ChangedSinceColumn, SwitchesModel::SortRole, 0},
        {withUpdate(), ChangedSinceColumn, Qt::ToolTipRole, none},

        {changedSince(), ChangedSinceColumn, Qt::DisplayRole, QStringLiteral("at least 3")},
        {changedSince(), ChangedSinceColumn, SwitchesModel::SortRole, 3},
        {changedSince(), ChangedSinceColumn, Qt::ToolTipRole, QStringLiteral("101, 102, 103")},
        {changedSince(), AttentionColumn, SwitchesModel::AttentionRole, int(Attention::NotInTable)},

        // A listing that could not be checked shows no counts, says why on every cell but
        // its name, and sorts after the findings.
        {unreadable(), ListedColumn, Qt::DisplayRole, QString()},
        {unreadable(), ListedColumn, SwitchesModel::SortRole, -1},
        {unreadable(), DateColumn, Qt::DisplayRole, switchfolder::kListingDate},
        {unreadable(), AttentionColumn, Qt::DisplayRole,
         QStringLiteral("cannot be checked: file not found")},
        {unreadable(), AttentionColumn, SwitchesModel::AttentionRole, int(Attention::Unreadable)},
        {unreadable(), ListedColumn, Qt::ToolTipRole,
         QStringLiteral("Cannot read '/listings/echo.txt': File not found")},
        {unreadable(), SwitchColumn, Qt::ToolTipRole, QStringLiteral("echo")},

        // A name shared with another listing is shown by its file name, an undecodable byte
        // as a replacement character.
        {sharingItsName(), SwitchColumn, Qt::DisplayRole, QStringLiteral("alpha\uFFFD.lst")},
        {sharingItsName(), SwitchColumn, Qt::ToolTipRole, QStringLiteral("alpha\uFFFD.lst")},
        {sharingItsName(), DateColumn, SwitchesModel::NameRole,
         QStringLiteral("alpha\uFFFD.lst\n/listings/") + decodeFileName("alpha\xe9.lst")},
    };
    for (const Case& c : cases) {
        SwitchesModel model;
        // Each case gets a fresh model holding only its row and no listings.
        model.setRows({c.row}, {});
        ASSERT_EQ(model.rowCount(), 1);
        ASSERT_EQ(model.columnCount(), int(ColumnCount));
        const QVariant got = model.index(0, c.column).data(c.role);
        const QString what = QStringLiteral("%1, column %2, role %3")
                                 .arg(c.row.shownName())
                                 .arg(c.column)
                                 .arg(c.role);
        // A value present where none is expected, or the other way round, fails here whatever the
        // types.
        EXPECT_EQ(got.isValid(), c.expected.isValid()) << what.toStdString();
        if (c.role == Qt::TextAlignmentRole && got.isValid()) {
            EXPECT_EQ(got.value<Qt::Alignment>().toInt(), c.expected.toInt()) << what.toStdString();
        } else {
            EXPECT_EQ(got, c.expected)
                << what.toStdString() << ": " << got.toString().toStdString();
        }
    }
}

TEST(SwitchesModel, RowsStandInTheOrderGivenAndTheSummaryCountsThem) {
    struct Case {
        std::vector<SwitchRow> rows;
        QStringList names;
        QString summary;
    };
    // Rows keep the order given to setRows rather than being sorted. withUpdate and unreadable
    // need attention and Alpha does not, giving 3 switches with 2 needing attention; a single row
    // gives the singular "switch".
    const Case cases[] = {
        {{}, {}, QStringLiteral("Listings in /listings: 0 switches, 0 needing attention.")},
        {{named("Alpha")},
         {"Alpha"},
         QStringLiteral("Listings in /listings: 1 switch, 0 needing attention.")},
        {{withUpdate(), unreadable(), named("Alpha")},
         {"Bravo", "echo", "Alpha"},
         QStringLiteral("Listings in /listings: 3 switches, 2 needing attention.")},
    };
    for (const Case& c : cases) {
        SwitchesModel model;
        // The summary names the folder set here.
        model.setFolder(QStringLiteral("/listings"));
        model.setRows(c.rows, {});
        QStringList names;
        for (int r = 0; r < model.rowCount(); ++r) {
            names << model.index(r, SwitchColumn).data().toString();
        }
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(model.summary(), c.summary);
    }
}

// A folder that cannot be read, or a setting that names none, shows no rows and says why.
TEST(SwitchesModel, AFolderThatGivesNoListingsSaysWhy) {
    FixtureDb fx;
    const QString missing = fx.dir() + QStringLiteral("/nowhere");
    const QString file = fx.dir() + QStringLiteral("/file.txt");
    // An empty regular file, so one case names a path that exists but is not a folder.
    QFile(file).open(QIODevice::WriteOnly);
    const QString choose =
        QStringLiteral(". Choose the folder of switch listings with File, Choose Folder.");
    struct Case {
        QString folder;
        QString settingProblem;
        QString summary;
    };
    // A missing path, a file, and an existing folder with a setting problem. In the last case the
    // problem's text is the summary even though fx.dir() exists, and each summary ends with how to
    // choose a folder.
    const Case cases[] = {
        {missing, QString(),
         QStringLiteral("The folder of switch listings '%1' does not exist").arg(missing) + choose},
        {file, QString(),
         QStringLiteral("'%1' is not a folder of switch listings").arg(file) + choose},
        {fx.dir(), QStringLiteral("SwitchListingsFolder is not a folder"),
         QStringLiteral("SwitchListingsFolder is not a folder") + choose},
    };
    for (const Case& c : cases) {
        SwitchesModel model;
        model.setFolder(c.folder, c.settingProblem);
        // A row set before startReading must be gone after startReading fails, so the model shows
        // no rows from earlier.
        model.setRows({named("Alpha")}, {});
        EXPECT_FALSE(model.startReading().has_value()) << c.folder.toStdString();
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_EQ(model.summary(), c.summary);
    }
}

// Reading only what changed gives the rows a whole reading gives, and reads nothing that did
// not change.
TEST(SwitchesModel, AChangedFolderReadsOnlyWhatChanged) {
    FixtureDb fx;
    switchfolder::fillTable(fx);
    const QString folder = fx.dir() + QStringLiteral("/switches");
    switchfolder::writeFolder(folder);
    // The shown text of every cell, row by row, for comparing two models.
    const auto texts = [](const SwitchesModel& model) {
        std::vector<QStringList> rows;
        for (int r = 0; r < model.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < model.columnCount(); ++c) {
                row << model.index(r, c).data().toString();
            }
            rows.push_back(row);
        }
        return rows;
    };
    // A whole reading, with a register built on the fixture database for this reading only;
    // ASSERT_TRUE needs the lambda to return void.
    const auto readWhole = [&](SwitchesModel& model) {
        const std::optional<std::vector<SwitchListing>> listings = model.startReading();
        ASSERT_TRUE(listings.has_value());
        SwitchRegister reg(fx.db().db(), kRegisterOptions);
        model.setRows(*reg.rows(*listings), *listings);
    };
    SwitchesModel model;
    model.setFolder(folder);
    readWhole(model);
    EXPECT_EQ(texts(model), switchfolder::expectedRows());
    // Six files are read, foxtrot among them, though it has no patch line and gives no row.
    EXPECT_EQ(model.readPaths().size(), 6);  // foxtrot too, which is no switch
    // Straight after a whole reading, changes has something to compare with and finds nothing
    // changed.
    ASSERT_TRUE(model.changes().has_value());
    EXPECT_TRUE(model.changes()->changed.empty());

    // delta gone, alpha rewritten with a withdrawn patch, hotel new, bravo as it was.
    ASSERT_TRUE(QFile::remove(QDir(folder).filePath(QStringLiteral("delta.txt"))));
    switchfolder::writeListing(folder, QStringLiteral("alpha.txt"),
                               switchfolder::patchLine("  102", "03"));
    switchfolder::writeListing(folder, QStringLiteral("hotel.txt"),
                               switchfolder::patchLine("  101", "01"));
    // alpha, which was rewritten, and hotel, which is new, are the changed listings; delta's
    // removal and unchanged bravo are not among them.
    const std::optional<SwitchesModel::Changes> changes = model.changes();
    ASSERT_TRUE(changes.has_value());
    QStringList changed;
    for (const SwitchListing& l : changes->changed) {
        changed << l.name;
    }
    EXPECT_EQ(changed, (QStringList{"alpha", "hotel"}));
    {
        SwitchRegister reg(fx.db().db(), kRegisterOptions);
        // The register lives only for the apply, in its own block.
        model.apply(*changes, reg);
    }
    // A model read whole from the same folder gives the texts, summary and read paths that the
    // applied model must match.
    SwitchesModel whole;
    whole.setFolder(folder);
    readWhole(whole);
    EXPECT_EQ(texts(model), texts(whole));
    EXPECT_EQ(model.summary(), whole.summary());
    QStringList paths = model.readPaths();
    QStringList wholePaths = whole.readPaths();
    // Sorted first, since only the set of read paths is compared, not their order.
    paths.sort();
    wholePaths.sort();
    EXPECT_EQ(paths, wholePaths);
    EXPECT_TRUE(model.changes()->changed.empty());

    // The folder itself gone: nothing to compare, so it is read whole.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // With the folder gone there is nothing to compare with, so changes is empty and the caller
    // must read the folder whole.
    EXPECT_FALSE(model.changes().has_value());
}
