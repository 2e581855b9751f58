/*
 * Drives the Switches register window through its menus, keys and dialogs and checks what it
 * shows, saves and reports. The fixture seeds the patch table and writes five listings into a
 * folder. open() triggers the File menu item and returns the visible window. Helpers read the grid
 * through its model in displayed order and pick rows by switch name. switchReport builds the
 * expected report independently by running checkListing over the listing file with a lookup on the
 * window's own database. Dialog answers are queued on the scripted dialogs beforehand, and a
 * dialog with no answer queued behaves as cancelled.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QTableView>
#include <cerrno>
#include <cstring>

#include "lists/PatchListCheck.h"
#include "lists/TableLookup.h"
#include "platform/Cp1252.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "platform/gui/frmBlank.h"
#include "support/DocumentEntries.h"
#include "support/FaultyDisk.h"
#include "support/ScratchHome.h"
#include "support/SwitchFolder.h"
#include "support/WindowFixture.h"
#include "switches/SwitchColumns.h"
#include "switches/SwitchRegister.h"
#include "switches/gui/SwitchesWindow.h"

using namespace wendle;
using namespace wendle::switches;
using namespace wendle::platform;
using namespace wendle::lists;
using namespace wendle::test;

namespace {

// Fixture for every register test. folder is the listings folder that the window opens on, kept so
// tests can add, rewrite or delete listings while the window is open.
class SwitchesTest : public WindowTest {
protected:
    // Seeds the table and writes the listings into the switches subfolder of the database
    // directory. switchfolder::expectedRows describes the rows these listings should produce, so
    // the two must stay in step.
    void fill(FixtureDb& db) override {
        switchfolder::fillTable(db);
        folder = db.dir() + QStringLiteral("/switches");
        switchfolder::writeFolder(folder);
    }
    // Uses EXPECT_NE because gtest's ASSERT macros only work in functions returning void. Callers
    // that go on to use the window add ASSERT_NE themselves.
    SwitchesWindow* open() {
        action("mnuSwitches")->trigger();
        auto* w = shownWindow<SwitchesWindow>("frmSwitches");
        EXPECT_NE(w, nullptr);
        return w;
    }
    // The table as shown, row by row.
    static std::vector<QStringList> shownRows(SwitchesWindow* w) {
        // Reads through the view's model, so rows come in the sorted order the user sees and each
        // cell is its display-role text.
        std::vector<QStringList> rows;
        QAbstractItemModel* model = w->grdSwitches->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < model->columnCount(); ++c) {
                row << model->index(r, c).data().toString();
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Column 0 holds the switch name as these tests use it.
    static QStringList names(SwitchesWindow* w) {
        QStringList out;
        for (const QStringList& row : shownRows(w)) {
            out << row.front();
        }
        return out;
    }
    // A name that is not shown gives indexOf -1, and so an invalid index. Every caller passes a
    // name it expects in the table.
    static void select(SwitchesWindow* w, const QString& name) {
        const QStringList shown = names(w);
        w->grdSwitches->setCurrentIndex(
            w->grdSwitches->model()->index(int(shown.indexOf(name)), 0));
    }
    // The check's report of the listing, naming the listing where the check names its
    // report file.
    QByteArray switchReport(const QString& file) {
        TableLookup lookup(window->database()->db());
        const QString path = folder + QLatin1Char('/') + file;
        const CheckOptions options{fx.settings().supportEmail(), path, nullptr};
        return checkListing(readFileBytes(path).toStdString(), lookup, options).report;
    }
    QString folder;
    ScratchHome home;
};

// Covers the File menu's order, the window's headers, rows, count label and colours, reuse of one
// window, and closing with the main window.
TEST_F(SwitchesTest, MenuItemOpensTheRegisterInAttentionOrder) {
    QStringList items;
    for (QAction* a : child<QMenu>("mnuFile")->actions()) {
        items << a->objectName();
    }
    // Only the first three items are checked, and in this order.
    EXPECT_EQ(items.mid(0, 3), (QStringList{"mnuCheckPatch", "mnuCheckPatchLevel", "mnuSwitches"}));
    EXPECT_EQ(action("mnuSwitches")->text(), QStringLiteral("&Switches..."));

    SwitchesWindow* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Switches"));
    QStringList headers;
    // Header titles carry line breaks for display. A break after a slash is dropped and any other
    // becomes a space, so "a/\nb" reads "a/b" and "a\nb" reads "a b", matching columnTitles().
    for (int c = 0; c < w->grdSwitches->model()->columnCount(); ++c) {
        // Shown on more than one line.
        headers << w->grdSwitches->model()
                       ->headerData(c, Qt::Horizontal)
                       .toString()
                       .replace(QStringLiteral("/\n"), QStringLiteral("/"))
                       .replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    EXPECT_EQ(headers, switches::columnTitles());
    EXPECT_EQ(shownRows(w), switchfolder::expectedRows());
    // Five listings were written. The label counts four needing attention, leaving one that needs
    // nothing.
    EXPECT_TRUE(w->lblFolder->text().contains(QStringLiteral("5 switches, 4 needing attention")))
        << w->lblFolder->text().toStdString();
    // Attention has a colour as well as its text; a switch that needs nothing has neither.
    const QAbstractItemModel* model = w->grdSwitches->model();
    // Reads the background brush of the name cell in a displayed row.
    const auto colour = [model](int row) {
        return model->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
    };
    // Row 4 is last in the opening order, the one switch that needs nothing, so it is the white
    // reference.
    EXPECT_NE(colour(0), colour(4));
    EXPECT_NE(colour(1), colour(4));
    EXPECT_NE(colour(2), colour(4));
    EXPECT_EQ(colour(4), QColor(Qt::white));
    // No progress for a refresh this short.
    EXPECT_EQ(dialogs.progressCalls(), 0);

    // The item again brings the same window to the front.
    action("mnuSwitches")->trigger();
    // The same pointer shows the item raised the existing window rather than making a second.
    EXPECT_EQ(shownWindow<SwitchesWindow>("frmSwitches"), w);

    // It closes with the main window.
    QPointer<SwitchesWindow> guard(w);
    window->close();
    // QPointer becomes null if the window was deleted, so the check passes whether closing the
    // main window deletes the register or only hides it.
    EXPECT_TRUE(!guard || !guard->isVisible());
}

TEST_F(SwitchesTest, HeadersSortOnClick) {
    SwitchesWindow* w = open();
    QHeaderView* header = w->grdSwitches->horizontalHeader();
    // Clicks 5 pixels inside the section's left edge in header viewport coordinates, landing on
    // that column however wide it is.
    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 5, 5));
    };
    click(switches::SwitchColumn);
    EXPECT_EQ(names(w), (QStringList{"alpha", "bravo", "charlie", "delta", "echo"}));
    click(switches::SwitchColumn);
    EXPECT_EQ(names(w), (QStringList{"echo", "delta", "charlie", "bravo", "alpha"}));
    // As numbers, from the smallest; the unreadable one has none. Equal ones keep their order.
    // Equal ones stand by name.
    click(switches::ListedColumn);
    EXPECT_EQ(names(w), (QStringList{"echo", "delta", "alpha", "charlie", "bravo"}));
    click(switches::NotInTableColumn);
    EXPECT_EQ(names(w), (QStringList{"echo", "alpha", "charlie", "delta", "bravo"}));
    click(switches::AttentionColumn);
    // Ascending by attention gives the register's opening order, the order ListingsAdded sees with
    // aaron placed first.
    EXPECT_EQ(names(w), (QStringList{"charlie", "bravo", "delta", "echo", "alpha"}));
}

// The Sort menu and Ctrl+1 to Ctrl+9 sort as the headers do: the first choice of a column from
// the smallest, the next the other way round.
TEST_F(SwitchesTest, SortMenuSortsByKeyboard) {
    SwitchesWindow* w = open();
    // One sort item per column, indexed by column number.
    ASSERT_EQ(w->mnuSortColumns.size(), size_t(switches::ColumnCount));
    // Shortcuts reach only the active window, so the window is activated and the wait confirmed
    // before any key press.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    w->grdSwitches->setFocus();
    // Columns 0 to 8 map to Ctrl+1 to Ctrl+9 through Key_1 plus the column, since Qt's digit keys
    // are consecutive; column 2 gives Ctrl+3. The Attention column takes Ctrl+0. A failed ASSERT
    // inside the lambda returns only from the lambda, though the failure is still recorded.
    const auto press = [&](int column) {
        ASSERT_TRUE(column < 9 || column == switches::AttentionColumn);
        QTest::keyClick(w->grdSwitches, column < 9 ? Qt::Key(Qt::Key_1 + column) : Qt::Key_0,
                        Qt::ControlModifier);
    };
    press(switches::SwitchColumn);
    EXPECT_EQ(names(w), (QStringList{"alpha", "bravo", "charlie", "delta", "echo"}));
    press(switches::SwitchColumn);
    EXPECT_EQ(names(w), (QStringList{"echo", "delta", "charlie", "bravo", "alpha"}));
    // A menu item sorts just as a first click or press does, from the smallest.
    w->mnuSortColumns[switches::ListedColumn]->trigger();
    EXPECT_EQ(names(w), (QStringList{"echo", "delta", "alpha", "charlie", "bravo"}));
    // Every column has its item, captioned as its title, each with an access key of its own.
    QSet<QChar> keys;
    for (const switches::ColumnInfo& info : switches::columnInfo()) {
        const QString text = w->mnuSortColumns[info.column]->text();
        EXPECT_EQ(QString(text).remove(QLatin1Char('&')), info.title);
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << text.toStdString();
        EXPECT_FALSE(keys.contains(text.at(amp + 1).toLower())) << text.toStdString();
        keys.insert(text.at(amp + 1).toLower());
    }
    press(switches::AttentionColumn);
    EXPECT_EQ(names(w), (QStringList{"charlie", "bravo", "delta", "echo", "alpha"}));
    // Keyboard sorting also moves the header's sort indicator, not only the row order.
    EXPECT_EQ(w->grdSwitches->horizontalHeader()->sortIndicatorSection(),
              switches::AttentionColumn);
}

TEST_F(SwitchesTest, EnterOpensTheSwitchsReportAndEscapeClosesTheRegister) {
    SwitchesWindow* w = open();
    // A missing file is recorded as the bytes "none", so the later comparison also fails if
    // opening a report creates the file.
    const QByteArray fixedBefore = QFile::exists(mapFixedPath(fixedpath::Report))
                                       ? readFileBytes(mapFixedPath(fixedpath::Report))
                                       : QByteArray("none");
    select(w, QStringLiteral("charlie"));
    w->grdSwitches->setFocus();
    ASSERT_EQ(w->currentSwitch(), QStringLiteral("charlie"));
    // Keys go to the active window, as the user's do.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->grdSwitches, Qt::Key_Return);
    auto* report = shownWindow<frmBlank>("frmBlank");
    ASSERT_NE(report, nullptr);
    // The window shows the report decoded from cp1252, built here by the same check the window
    // runs.
    EXPECT_EQ(boxOf(report, "Text1"), fromCp1252(switchReport(QStringLiteral("charlie.txt"))));
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Wendle - switch charlie"));
    // The fixed report file is the single check's alone.
    EXPECT_EQ(QFile::exists(mapFixedPath(fixedpath::Report))
                  ? readFileBytes(mapFixedPath(fixedpath::Report))
                  : QByteArray("none"),
              fixedBefore);

    // Another switch refills the same report window.
    select(w, QStringLiteral("bravo"));
    // Key_Enter is the keypad key and Key_Return the main one. Both open the current switch's
    // report, and the open report window is refilled, not replaced.
    QTest::keyClick(w->grdSwitches, Qt::Key_Enter);
    EXPECT_EQ(shownWindow<frmBlank>("frmBlank"), report);
    EXPECT_EQ(boxOf(report, "Text1"), fromCp1252(switchReport(QStringLiteral("bravo.lst"))));

    // The listing that cannot be read says why, and the window stays usable.
    select(w, QStringLiteral("echo"));
    QTest::keyClick(w->grdSwitches, Qt::Key_Return);
    // Exactly one message: the unreadable listing is reported once and no report window content is
    // asserted.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_TRUE(dialogs.messages()[0].text.endsWith(QStringLiteral("echo.txt': File not found")));

    // Escape closes the register, and only it.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    QTest::keyClick(w->grdSwitches, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(window->isVisible());
}

// Report save defaults to the switch's listing name and writes the raw report bytes. The summary
// save writes a CSV of titles and rows. An unwritable target produces a message naming the file.
TEST_F(SwitchesTest, SaveReportAndSummary) {
    SwitchesWindow* w = open();
    select(w, QStringLiteral("delta"));
    const QString reportPath = fx.dir() + QStringLiteral("/delta-report.txt");
    dialogs.answerSaveFile(reportPath);
    w->mnuSaveReport->trigger();
    const ScriptedDialogs::Shown& asked = dialogs.shown().back();
    EXPECT_EQ(asked.kind, ScriptedDialogs::Shown::SaveFile);
    // The proposed name is the listing's own file name, delta.txt, in whatever folder is proposed.
    EXPECT_TRUE(asked.defaultText.endsWith(QStringLiteral("/delta.txt")));
    EXPECT_EQ(readFileBytes(reportPath), switchReport(QStringLiteral("delta.txt")));
    EXPECT_TRUE(w->statusBar()->currentMessage().contains(QStringLiteral("delta-report.txt")));

    // Cancel writes nothing.
    w->mnuSaveReport->trigger();
    w->mnuSaveSummary->trigger();
    // Only *.csv is listed, because delta-report.txt from the first save is already in the folder.
    EXPECT_EQ(QDir(fx.dir()).entryList({QStringLiteral("*.csv")}), QStringList());

    const QString summary = fx.dir() + QStringLiteral("/switches.csv");
    dialogs.answerSaveFile(summary);
    w->mnuSaveSummary->trigger();
    // Expected CSV: a title line, then one line per expected row, each ending in CRLF.
    QString expected = switches::columnTitles().join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const QStringList& row : switchfolder::expectedRows()) {
        QStringList fields = row;
        for (QString& f : fields) {
            // Only fields containing a comma are wrapped in quotes; the others are written as they
            // are.
            if (f.contains(QLatin1Char(','))) {
                f = QLatin1Char('"') + f + QLatin1Char('"');
            }
        }
        expected += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    EXPECT_EQ(QString::fromUtf8(readFileBytes(summary)), expected);

    // A place that cannot be written is named, and nothing is lost.
    dialogs.answerSaveFile(fx.dir() + QStringLiteral("/no/such/folder/x.csv"));
    w->mnuSaveSummary->trigger();
    ASSERT_FALSE(dialogs.messages().empty());
    EXPECT_TRUE(dialogs.messages().back().text.contains(QStringLiteral("x.csv")));
}

// With the listings in the home folder, Save proposes the Documents folder; no save replaces
// a listing, under any name, and the message names both files.
TEST_F(SwitchesTest, SavesNeverLandOnAListing) {
    const QString listings = QDir::homePath();
    switchfolder::writeListing(listings, QStringLiteral("alpha.txt"),
                               switchfolder::patchLine("  101", "02"));
    switchfolder::writeListing(listings, QStringLiteral("bravo.txt"),
                               switchfolder::patchLine("  101", "02"));
    const QString alpha = listings + QStringLiteral("/alpha.txt");
    const QString bravo = listings + QStringLiteral("/bravo.txt");
    // QFile::link makes a symbolic link, so the link's path differs from the listing it reaches.
    ASSERT_TRUE(QFile::link(bravo, fx.dir() + QStringLiteral("/bravo-link")));
    const QByteArray listingBytes = readFileBytes(alpha);
    SwitchesWindow* w = open();
    dialogs.answerFolder(listings);
    w->mnuChooseFolder->trigger();
    ASSERT_EQ(names(w), (QStringList{"alpha", "bravo"}));
    select(w, QStringLiteral("alpha"));

    // No Documents folder: not the home folder either, where the listings are.
    w->mnuSaveReport->trigger();
    w->mnuSaveSummary->trigger();
    // rbegin()[1] is the dialog before last, the report's, and back() is the summary's. Both were
    // cancelled, since no answer was queued.
    for (const auto& asked : {dialogs.shown().rbegin()[1], dialogs.shown().back()}) {
        ASSERT_EQ(asked.kind, ScriptedDialogs::Shown::SaveFile);
        EXPECT_NE(QFileInfo(asked.defaultText).absolutePath(), listings)
            << asked.defaultText.toStdString();
    }
    ASSERT_TRUE(QDir(listings).mkdir(QStringLiteral("Documents")));
    w->mnuSaveReport->trigger();
    EXPECT_EQ(dialogs.shown().back().defaultText,
              listings + QStringLiteral("/Documents/alpha.txt"));
    w->mnuSaveSummary->trigger();
    EXPECT_EQ(dialogs.shown().back().defaultText,
              listings + QStringLiteral("/Documents/switches.csv"));

    struct Case {
        QAction* item;
        QString target;
        QString listing;
    };
    // Three targets: the selected switch's own listing, another listing under its own name, and a
    // link that resolves to a listing. The message names the target as given and the listing it
    // reaches.
    for (const Case& c :
         {Case{w->mnuSaveReport, alpha, alpha}, Case{w->mnuSaveReport, bravo, bravo},
          Case{w->mnuSaveSummary, fx.dir() + QStringLiteral("/bravo-link"), bravo}}) {
        // Cleared each pass so the message count covers this case alone.
        dialogs.clear();
        dialogs.answerSaveFile(c.target);
        c.item->trigger();
        const auto messages = dialogs.messages();
        ASSERT_EQ(messages.size(), 1u) << c.target.toStdString();
        EXPECT_EQ(messages[0].text,
                  QStringLiteral("Cannot write '%1': It is the switch listing '%2' of the folder "
                                 "of switch listings")
                      .arg(c.target, c.listing));
    }
    // Unchanged bytes and names show that no listing was overwritten, removed or renamed.
    EXPECT_EQ(readFileBytes(alpha), listingBytes);
    EXPECT_EQ(readFileBytes(bravo), listingBytes);
    EXPECT_EQ(names(w), (QStringList{"alpha", "bravo"}));
}

// A save the disk cannot confirm (its sync fails) is a failure: the old file stays, and the
// message names the file and the reason.
TEST_F(SwitchesTest, ASaveTheDiskCannotSyncKeepsTheOldFile) {
    SwitchesWindow* w = open();
    const QString summary = fx.dir() + QStringLiteral("/switches.csv");
    // An existing summary lets the test see whether the failed save left the old content in place.
    writeFileBytes(summary, "the old summary\r\n");
    FaultyDisk disk;
    // The first call gives the new file the old one's permissions; every sync after it fails.
    disk.armFiles(2, FaultyDisk::Lasting::FromThenOn);
    dialogs.answerSaveFile(summary);
    w->mnuSaveSummary->trigger();
    EXPECT_EQ(disk.fileLog().substr(0, 2), "mf");
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    // EIO's text comes from strerror, so the expected message matches the platform's wording.
    EXPECT_EQ(messages[0].text, QStringLiteral("Cannot write '%1': %2")
                                    .arg(summary, QString::fromLocal8Bit(std::strerror(EIO))));
    EXPECT_EQ(readFileBytes(summary), QByteArray("the old summary\r\n"));
    // The pattern switches.csv* would also match any file left beside the target with a name built
    // from it. Finding the target alone shows nothing was left behind.
    EXPECT_EQ(QDir(fx.dir()).entryList({QStringLiteral("switches.csv*")}),
              QStringList{"switches.csv"});
}

TEST_F(SwitchesTest, ChooseFolderIsRemembered) {
    SwitchesWindow* w = open();
    const QString other = fx.dir() + QStringLiteral("/other");
    QDir().mkpath(other);
    switchfolder::writeListing(other, QStringLiteral("kilo.txt"),
                               switchfolder::patchLine("  101", "02"));
    // The folder dialog opens on the current folder, and cancelling leaves all five rows.
    w->mnuChooseFolder->trigger();  // cancelled: nothing changes
    EXPECT_EQ(dialogs.shown().back().kind, ScriptedDialogs::Shown::Folder);
    EXPECT_EQ(dialogs.shown().back().defaultText, folder);
    EXPECT_EQ(names(w).size(), 5);

    dialogs.answerFolder(other);
    w->mnuChooseFolder->trigger();
    EXPECT_EQ(names(w), QStringList{"kilo"});
    // The label uses the singular "switch" for a count of one.
    EXPECT_TRUE(w->lblFolder->text().endsWith(QStringLiteral(": 1 switch, 0 needing attention.")))
        << w->lblFolder->text().toStdString();
    // The chosen folder is stored under SwitchListingsFolder in the fixture's ini file.
    EXPECT_EQ(QSettings(fx.iniPath(), QSettings::IniFormat)
                  .value(QStringLiteral("SwitchListingsFolder"))
                  .toString(),
              other);

    // A folder that has gone says so in the window.
    const QString later = fx.dir() + QStringLiteral("/later/switches");
    dialogs.answerFolder(later);
    w->mnuChooseFolder->trigger();
    EXPECT_TRUE(names(w).isEmpty());
    EXPECT_TRUE(w->lblFolder->text().contains(QStringLiteral("does not exist")));

    // Once it is made, it is read without asking.
    QDir().mkpath(later);
    switchfolder::writeListing(later, QStringLiteral("lima.txt"),
                               switchfolder::patchLine("  102", "03"));
    // waitFor polls for up to 5000 ms. The window must notice the new folder and its listing with
    // no user action.
    ASSERT_TRUE(waitFor([&] { return names(w) == QStringList{"lima"}; }, 5000))
        << w->lblFolder->text().toStdString();
    EXPECT_TRUE(w->lblFolder->text().endsWith(QStringLiteral(": 1 switch, 1 needing attention.")))
        << w->lblFolder->text().toStdString();
}

// Save Report and Save Summary propose the user's documents, or home, and never the folder
// of listings itself, where a report named after its switch would replace its listing.
TEST_F(SwitchesTest, SavedFilesAreProposedOutsideTheListings) {
    SwitchesWindow* w = open();
    const QString homeDir = QDir::homePath();
    const QString documents = homeDir + QStringLiteral("/Documents");
    struct Case {
        QString listings;
        bool withDocuments;
        QString proposed;
    };
    // Traced cases: listings in the fixture folder propose home, or Documents once it exists.
    // Listings in Documents propose home. Listings in home propose Documents, or home's parent
    // without it. Listings in home/x without Documents propose home.
    for (const Case& c : std::vector<Case>{
             {folder, false, homeDir},
             {folder, true, documents},
             {documents, true, homeDir},
             {homeDir, true, documents},
             {homeDir, false, QFileInfo(homeDir).absolutePath()},
             {homeDir + QStringLiteral("/x"), false, homeDir},
         }) {
        // Documents is made or removed before each case, since its presence decides the proposal.
        if (c.withDocuments) {
            QDir().mkpath(documents);
        } else {
            QDir(documents).removeRecursively();
        }
        QDir().mkpath(c.listings);
        switchfolder::writeListing(c.listings, QStringLiteral("kilo.txt"),
                                   switchfolder::patchLine("  101", "02"));
        dialogs.answerFolder(c.listings);
        w->mnuChooseFolder->trigger();
        select(w, QStringLiteral("kilo"));
        // No answer is queued, so both dialogs cancel and only their proposed paths are checked.
        w->mnuSaveReport->trigger();  // cancelled
        EXPECT_EQ(dialogs.shown().back().defaultText, c.proposed + QStringLiteral("/kilo.txt"))
            << c.listings.toStdString();
        w->mnuSaveSummary->trigger();
        EXPECT_EQ(dialogs.shown().back().defaultText, c.proposed + QStringLiteral("/switches.csv"))
            << c.listings.toStdString();
    }
}

// A long name is elided, whole in its tooltip, and leaves the Attention column its room.
TEST_F(SwitchesTest, AttentionKeepsItsRoomBesideALongName) {
    // "exchange-" plus 120 letters makes a 129-character name, far wider than the Switch column at
    // a 900-pixel window.
    const QString longName = QStringLiteral("exchange-") + QString(120, QLatin1Char('n'));
    switchfolder::writeListing(folder, longName + QStringLiteral(".txt"),
                               switchfolder::patchLine("  101", "02"));
    SwitchesWindow* w = open();
    w->resize(900, 500);
    QTableView* grid = w->grdSwitches;
    QHeaderView* header = grid->horizontalHeader();
    const QFontMetrics metrics = grid->fontMetrics();
    const QModelIndex name = grid->model()->index(int(names(w).indexOf(longName)), 0);
    ASSERT_TRUE(name.isValid());
    EXPECT_EQ(name.data(Qt::ToolTipRole).toString(), longName);
    // A section narrower than the name's pixel width shows the name is cut in the cell, while the
    // tooltip above holds it whole.
    EXPECT_LT(header->sectionSize(switches::SwitchColumn), metrics.horizontalAdvance(longName));
    // The unreadable listing's reason is short and shown whole.
    const QString reason = QStringLiteral("cannot be checked: file not found");
    EXPECT_TRUE(shownRows(w)[3][switches::AttentionColumn] == reason);
    EXPECT_GE(header->sectionSize(switches::AttentionColumn), metrics.horizontalAdvance(reason));
    // A sorted header's title is not cut by its arrow.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(switches::AttentionColumn) + 5, 5));
    for (int c = 0; c < switches::ColumnCount; ++c) {
        header->setSortIndicator(c, Qt::AscendingOrder);
        // Only a header's first line is measured, since later lines sit below the sort arrow's
        // row.
        const QString title = switches::columnInfo()[size_t(c)].header.section('\n', 0, 0);
        // Each section must fit its first title line plus the header mark size, so the arrow does
        // not cover the title.
        EXPECT_GE(header->sectionSize(c),
                  header->fontMetrics().horizontalAdvance(title) +
                      header->style()->pixelMetric(QStyle::PM_HeaderMarkSize))
            << title.toStdString();
    }
}

// The open report follows its listing, and stands beside the register, not over it.
TEST_F(SwitchesTest, AnOpenReportFollowsItsListing) {
    SwitchesWindow* w = open();
    select(w, QStringLiteral("charlie"));
    w->openReport(w->grdSwitches->currentIndex().row());
    auto* report = shownWindow<frmBlank>("frmBlank");
    ASSERT_NE(report, nullptr);
    // Different top-left corners show the report was not placed over the register.
    EXPECT_NE(report->geometry().topLeft(), w->geometry().topLeft());
    EXPECT_FALSE(boxOf(report, "Text1").contains(QStringLiteral("Update to this issue.")));

    writeFileBytes(folder + QStringLiteral("/charlie.txt"), switchfolder::patchLine("  101", "01"));
    ASSERT_TRUE(waitFor(
        [&] { return boxOf(report, "Text1").contains(QStringLiteral("Update to this issue.")); },
        5000));
    EXPECT_EQ(boxOf(report, "Text1"), fromCp1252(switchReport(QStringLiteral("charlie.txt"))));
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Wendle - switch charlie"));

    QFile::remove(folder + QStringLiteral("/charlie.txt"));
    ASSERT_TRUE(waitFor(
        [&] { return report->windowTitle().contains(QStringLiteral("out of date")); }, 5000));
    // Once the listing is gone, the last report text stays visible.
    EXPECT_TRUE(boxOf(report, "Text1").contains(QStringLiteral("Update to this issue.")));
}

// Adding, rewriting and deleting listings while the window is open must update the rows without a
// refresh.
TEST_F(SwitchesTest, ListingsAddedChangedAndRemovedWhileOpen) {
    SwitchesWindow* w = open();
    switchfolder::writeListing(folder, QStringLiteral("aaron.txt"),
                               switchfolder::patchLine("  102", "03"));
    // The count reaching six is the signal that aaron.txt was picked up.
    ASSERT_TRUE(waitFor([&] { return names(w).size() == 6; }, 5000))
        << names(w).join(' ').toStdString();
    EXPECT_EQ(names(w), (QStringList{"aaron", "charlie", "bravo", "delta", "echo", "alpha"}));

    // alpha now lacks an update; foxtrot gets its first patch line.
    writeFileBytes(folder + QStringLiteral("/alpha.txt"), switchfolder::patchLine("  101", "01"));
    writeFileBytes(folder + QStringLiteral("/foxtrot.txt"), switchfolder::patchLine("  104", "01"));
    ASSERT_TRUE(waitFor([&] { return names(w).size() == 7; }, 5000));
    EXPECT_EQ(names(w),
              (QStringList{"aaron", "charlie", "alpha", "bravo", "delta", "echo", "foxtrot"}));

    // Listings may use the .lst extension as well as .txt, and a removed .lst drops its row.
    QFile::remove(folder + QStringLiteral("/bravo.lst"));
    ASSERT_TRUE(waitFor([&] { return names(w).size() == 6; }, 5000));
    EXPECT_FALSE(names(w).contains(QStringLiteral("bravo")));
}

TEST_F(SwitchesTest, AnUpdateFillsTheChangedColumn) {
    SwitchesWindow* w = open();
    // Before any update, row 0's Changed cell is empty.
    EXPECT_EQ(shownRows(w)[0][switches::ChangedColumn], QString());
    // The update withdraws 101 issue 2 and drops 103; 104 stays as it was.
    const QString doc = fx.dir() + QStringLiteral("/full.out");
    writeFileBytes(
        doc,
        QByteArray::fromStdString(document(
            "01/03/26", {{"101", "1"}, {"101", "2", "W/D"}, {"0102", "3", "W/D"}, {"104", "1"}})));
    dialogs.answerInput(doc);
    action("mnuUpdate")->trigger();
    // Renders each row as name=changed, used in the failure output and the final comparison.
    const auto changed = [&] {
        QStringList out;
        for (const QStringList& row : shownRows(w)) {
            out << row[0] + QLatin1Char('=') + row[switches::ChangedColumn];
        }
        return out.join(QLatin1Char(' '));
    };
    // 101 (issue 2 withdrawn), 102 (the row "102" gone, "0102" new) and 103 (gone) changed.
    ASSERT_TRUE(waitFor([&] { return !shownRows(w)[0][switches::ChangedColumn].isEmpty(); }, 5000))
        << changed().toStdString();
    // echo's cell stays empty; its listing cannot be read.
    EXPECT_EQ(changed(), QStringLiteral("alpha=1 charlie=2 bravo=1 delta=1 echo="));
}

// Rows read again keep the column the table is sorted by, and the switch that was current.
TEST_F(SwitchesTest, ASortedTableKeepsItsOrderAndItsSwitchWhenReadAgain) {
    // Sorts by name, changes the folder three ways (Refresh, choosing the same folder, a deletion
    // the window notices) and checks that the sort and the current switch survive each.
    SwitchesWindow* w = open();
    w->sortByColumn(switches::SwitchColumn);
    select(w, QStringLiteral("delta"));
    switchfolder::writeListing(folder, QStringLiteral("aaron.txt"),
                               switchfolder::patchLine("  102", "03"));
    w->mnuRefresh->trigger();
    const QStringList byName{"aaron", "alpha", "bravo", "charlie", "delta", "echo"};
    EXPECT_EQ(names(w), byName);
    EXPECT_EQ(w->currentSwitch(), QStringLiteral("delta"));
    // The same folder chosen again is read whole, as any folder chosen is.
    dialogs.answerFolder(folder);
    w->mnuChooseFolder->trigger();
    EXPECT_EQ(names(w), byName);
    EXPECT_EQ(w->currentSwitch(), QStringLiteral("delta"));
    // A change seen in the folder reads only what changed, in the same order.
    QFile::remove(folder + QStringLiteral("/bravo.lst"));
    ASSERT_TRUE(waitFor([&] { return names(w).size() == 5; }, 5000));
    EXPECT_EQ(names(w), (QStringList{"aaron", "alpha", "charlie", "delta", "echo"}));
    EXPECT_EQ(w->currentSwitch(), QStringLiteral("delta"));
}

// A zero delay makes progress appear at once. Cancelling the refresh must leave the rows as they
// were, end progress exactly once and say so in the status bar.
TEST_F(SwitchesTest, ProgressPastItsDelayCanBeCancelled) {
    SwitchesWindow* w = open();
    const std::vector<QStringList> before = shownRows(w);
    switchfolder::writeListing(folder, QStringLiteral("aaron.txt"),
                               switchfolder::patchLine("  102", "03"));
    w->setProgressDelay(0);
    dialogs.cancelProgressAt(2);
    w->mnuRefresh->trigger();
    EXPECT_GT(dialogs.progressCalls(), 0);
    EXPECT_EQ(dialogs.progressEnds(), 1);
    EXPECT_EQ(shownRows(w), before);
    EXPECT_TRUE(w->statusBar()->currentMessage().startsWith(QStringLiteral("Refresh cancelled")));

    // After cancelProgressAt(-1), the next refresh completes and reads aaron in, giving six names.
    dialogs.cancelProgressAt(-1);
    w->mnuRefresh->trigger();
    EXPECT_EQ(names(w).size(), 6);
}

}  // namespace
