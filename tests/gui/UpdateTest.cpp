/*
 * Tests the main window's update command, which rebuilds the "FULL OUT" patch table from a patch
 * document of fixed-column lines. Each test writes such a document into the fixture folder,
 * scripts the answers of the input box and file dialog, triggers the update item, and then checks
 * the table, the summary row's text, the counter boxes and the messages shown. The fixture fills
 * the table with OLD1 and OLD2, so a run that must leave the table unchanged reads back as exactly
 * those two rows. Further cases cover missing files and folders, refused documents, the size
 * limit, counted errors, progress repaints, the What Changed window and writes failed through a
 * faulty disk.
 */
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

#include "database/DataSource.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "platform/FixedPath.h"
#include "platform/gui/TextBox.h"
#include "support/DocumentLines.h"
#include "support/FaultyDisk.h"
#include "support/WindowFixture.h"
#include "update/ChangeReport.h"
#include "update/ChangeSet.h"
#include "update/gui/WhatChangedWindow.h"

using namespace wendle;
using namespace wendle::update;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

// The four lines of one patch entry: number at column 2, RELEASED at column 9 and "Fault <number>"
// at column 88 on the first line, two fixed-column lines after it, and an empty line that ends the
// entry.
std::vector<std::string> entry(const std::string& number) {
    return {placed({{2, number}, {9, "RELEASED"}, {56, "ACD"}, {88, "Fault " + number}}),
            placed({{1, " "}, {8, "----"}, {13, "----"}}),
            placed({{3, "1"}, {6, "A"}, {8, "----"}, {13, "----"}}), ""};
}

class Update : public WindowTest {
protected:
    // These two rows are what every test expects back when a run must leave the table as it was.
    void fill(FixtureDb& db) override {
        db.addPatch(patchRow("OLD1", "before the update"));
        db.addPatch(patchRow("OLD2", "before the update"));
    }
    // Writes a document: header lines, then entries.
    QString writeDocument(const std::vector<std::string>& header,
                          const std::vector<std::string>& numbers, const char* name = "full.out") {
        // The header comes first, then four lines per number, so header {kDateLine} with numbers
        // {"201", "202"} gives 1 + 8 = 9 lines, each ended by CRLF when joined.
        std::vector<std::string> lines = header;
        for (const std::string& n : numbers) {
            const auto e = entry(n);
            lines.insert(lines.end(), e.begin(), e.end());
        }
        // Every call without a name overwrites the same full.out, so a test that needs two
        // documents at once passes another name, as "next.out" does.
        const QString path = fx.dir() + QLatin1Char('/') + QLatin1String(name);
        QFile f(path);
        // EXPECT rather than ASSERT, because the helper returns a value; a failed open is reported
        // and the path is still returned.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(joined(lines)));
        return path;
    }
    // Rows are read in rowid order, which is the order the update inserted them, and a null patch
    // number reads back as "(summary)", the row the update puts first.
    QStringList patchNumbers() {
        Statement st(window->database()->db(),
                     "SELECT \"PATCH NUMBER\" FROM \"FULL OUT\" ORDER BY rowid");
        QStringList out;
        while (st.step()) {
            out << (st.isNull(0) ? QStringLiteral("(summary)") : st.text(0));
        }
        return out;
    }
    // The description of the first row, or an empty string when the table has no rows.
    QString summaryDescription() {
        Statement st(window->database()->db(),
                     "SELECT DESCRIPTION FROM \"FULL OUT\" ORDER BY rowid LIMIT 1");
        return st.step() ? st.text(0) : QString();
    }
    void update() { action("mnuUpdate")->trigger(); }
};

// FULL 501 at column 1 and the date at column 12; the update copies this date into the summary
// description.
const std::string kDateLine = placed({{1, "FULL 501"}, {12, "12/03/24"}});

}  // namespace

TEST_F(Update, CancelLeavesTheTableAndResets) {
    // A status item is chosen first, so the later check that mnuStatusAll is checked shows that
    // the cancelled run switched it back.
    action("mnuReleased")->trigger();
    // No input answer is scripted, so the input box comes back cancelled.
    update();
    const auto& input = dialogs.shown().at(0);
    EXPECT_EQ(input.kind, ScriptedDialogs::Shown::Input);
    EXPECT_EQ(input.title, QStringLiteral("Location of fullyav.out file"));
    EXPECT_EQ(input.text,
              QStringLiteral("Please enter the path and name of the full.out\r\n\r\nIf you do not "
                             "have access to this document an updated database file can be "
                             "obtained via the Nyvo Support intranet page."));
    // Both expectations pin the same thing: the fixed Windows path maps to the same folder under
    // the home directory.
    EXPECT_EQ(input.defaultText, mapFixedPath(QStringLiteral("C:\\ZELINFO\\FULLOUT\\FULLYAV.OUT")));
    EXPECT_EQ(input.defaultText, QDir::homePath() + QStringLiteral("/ZELINFO/FULLOUT/FULLYAV.OUT"));
    EXPECT_EQ(patchNumbers(), (QStringList{"OLD1", "OLD2"}));
    EXPECT_TRUE(window->Data1->isReadOnly());
    EXPECT_TRUE(action("mnuStatusAll")->isChecked());
    // 0 of 2 because only the two fixture rows remain.
    EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 0 of 2 found."));
}

TEST_F(Update, RebuildsTheTableFromTheDocument) {
    const QString doc = writeDocument({kDateLine}, {"201", "202", "203"});
    dialogs.answerInput(doc);
    update();
    // The summary row comes first, then the entries in document order.
    EXPECT_EQ(patchNumbers(), (QStringList{"(summary)", "201", "202", "203"}));
    EXPECT_EQ(summaryDescription(),
              QStringLiteral("Data obtained from full.out dated 12/03/24\r\n\r\nIf the date above "
                             "is more than 5 weeks ago please update."));
    // The counts include the summary row: three entries plus one gives 4.
    EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 0 of 4 found."));
    EXPECT_EQ(box("txtCount"), QStringLiteral("4"));
    EXPECT_TRUE(
        box("txtDescription").startsWith(QStringLiteral("Data obtained from full.out dated")));
    EXPECT_TRUE(window->Data1->isReadOnly());
    EXPECT_EQ(dialogs.messages().size(), 0u);
    // A busy depth of 0 means every busy state the run entered has also been left.
    EXPECT_EQ(dialogs.busyDepth(), 0);
}

TEST_F(Update, DateLineCases) {
    struct Case {
        std::vector<std::string> header;
        QString description;
    };
    // Today's date in dd/MM/yyyy, which the summary uses when the header has no date line.
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    // The date line comes first; then as the fourth header line, which adds one more CRLF to the
    // description; then it is absent, so today's date and a different wording are used.
    const std::vector<Case> cases = {
        {{kDateLine},
         "Data obtained from full.out dated 12/03/24\r\n\r\nIf the date above is more than 5 weeks "
         "ago please update."},
        {{"title", "x", "y", kDateLine},
         "Data obtained from full.out dated 12/03/24\r\n\r\n\r\nIf the date above is more than 5 "
         "weeks ago please update."},
        {{"a", "b", "c", "d"},
         "Data obtained from full.out.  Date created " + today +
             "\r\n\r\n\r\nIf this database is older than 5 weeks please update."},
    };
    // Each case overwrites full.out and runs again, replacing whatever the previous case stored.
    for (const Case& c : cases) {
        dialogs.answerInput(writeDocument(c.header, {"301"}));
        update();
        EXPECT_EQ(summaryDescription(), c.description);
        EXPECT_EQ(patchNumbers(), (QStringList{"(summary)", "301"}));
    }
}

TEST_F(Update, MissingFileOffersTheFileDialog) {
    const QString doc = writeDocument({kDateLine}, {"401"});
    // The typed path does not exist; no open-file answer is scripted, so the file dialog that
    // follows comes back cancelled.
    dialogs.answerInput(fx.dir() + QStringLiteral("/absent.out"));
    update();  // the dialog is cancelled
    // In order: shown[0] is the input box, shown[1] the error message and shown[2] the open-file
    // dialog.
    ASSERT_GE(dialogs.shown().size(), 3u);
    EXPECT_EQ(dialogs.shown()[1].text,
              QStringLiteral("Cannot read '%1/absent.out': File not found").arg(fx.dir()));
    EXPECT_EQ(dialogs.shown()[1].title, QStringLiteral("Wendle"));
    const auto& dialog = dialogs.shown()[2];
    EXPECT_EQ(dialog.kind, ScriptedDialogs::Shown::OpenFile);
    EXPECT_EQ(dialog.fileOptions.defaultExtension, QStringLiteral(".*"));
    EXPECT_EQ(dialog.fileOptions.filter,
              QStringLiteral("All Files (*.*)|*.*|Text Files (*.txt)|*.txt"));
    EXPECT_EQ(dialog.fileOptions.filterIndex, 1);
    EXPECT_EQ(patchNumbers(), (QStringList{"OLD1", "OLD2"}));

    // Second round: the same missing path again, but now the file dialog picks the real document.
    dialogs.clear();
    dialogs.answerInput(fx.dir() + QStringLiteral("/absent.out"));
    dialogs.answerOpenFile(doc);
    update();
    EXPECT_EQ(patchNumbers(), (QStringList{"(summary)", "401"}));
    // A missing file that the file dialog replaces leaves the error count at 0.
    EXPECT_EQ(window->errorCount(), 0);  // not counted as an error
}

// The default document's folder does not exist on a new account: offer the dialog for it
// as for a missing file.
TEST_F(Update, MissingFolderOffersTheFileDialog) {
    // As above, but the missing part is the folder, and the message names that folder.
    const QString doc = writeDocument({kDateLine}, {"402"});
    dialogs.answerInput(fx.dir() + QStringLiteral("/no/such/folder/full.out"));
    update();  // the dialog is cancelled
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[1].kind, ScriptedDialogs::Shown::Message);
    EXPECT_EQ(shown[1].text,
              QStringLiteral("Cannot read '%1/no/such/folder/full.out': Folder '%1/no/such/folder' "
                             "not found")
                  .arg(fx.dir()));
    EXPECT_EQ(shown[2].kind, ScriptedDialogs::Shown::OpenFile);
    EXPECT_EQ(patchNumbers(), (QStringList{"OLD1", "OLD2"}));

    dialogs.clear();
    dialogs.answerInput(fx.dir() + QStringLiteral("/no/such/folder/full.out"));
    dialogs.answerOpenFile(doc);
    update();
    EXPECT_EQ(patchNumbers(), (QStringList{"(summary)", "402"}));
    EXPECT_EQ(window->errorCount(), 0);
}

TEST_F(Update, UnreadableDocumentEndsTheRunWithoutTheDialog) {
    // The folder exists but cannot be read as a document, so the run ends after the message and,
    // unlike a missing file, offers no file dialog.
    dialogs.answerInput(fx.dir());  // a folder cannot be read as a document
    update();
    const auto shown = dialogs.shown();
    ASSERT_EQ(shown.size(), 2u);  // the input box and the error; no file dialog
    EXPECT_EQ(shown[1].kind, ScriptedDialogs::Shown::Message);
    EXPECT_EQ(patchNumbers(), (QStringList{"OLD1", "OLD2"}));
}

TEST_F(Update, DocumentWithoutEntriesIsRefused) {
    // Header lines only, no entries: the run is refused before the table is touched.
    dialogs.answerInput(writeDocument({kDateLine, "just a line", "and another"}, {}));
    update();
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("The document holds no patch entries; nothing was imported.\r\n\r\n"
                             "The patch table has been left as it was."));
    EXPECT_EQ(messages[0].icon, Dialogs::Icon::Exclamation);
    EXPECT_EQ(patchNumbers(), (QStringList{"OLD1", "OLD2"}));
    EXPECT_EQ(window->errorCount(), 0);
    EXPECT_TRUE(window->Data1->isReadOnly());
    EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 0 of 2 found."));
}

// The whole document is read, without a word about its length; one over the guard's limit
// is refused with the table unchanged and a message that names the limit.
TEST_F(Update, ReadsTheWholeDocumentAndRefusesOneOverTheLimit) {
    // Two entries, 100000 filler lines, then a third entry, so a read that stopped early would
    // lose 703.
    std::vector<std::string> lines{kDateLine};
    for (const std::string n : {"701", "702"}) {
        const auto e = entry(n);
        lines.insert(lines.end(), e.begin(), e.end());
    }
    lines.insert(lines.end(), 100000, "no entry");
    const auto last = entry("703");
    lines.insert(lines.end(), last.begin(), last.end());
    const QString path = fx.dir() + QStringLiteral("/long.out");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(joined(lines)));
    }
    dialogs.answerInput(path);
    update();
    EXPECT_EQ(dialogs.messages().size(), 0u);
    EXPECT_EQ(patchNumbers(), (QStringList{"(summary)", "701", "702", "703"}));

    dialogs.clear();
    const QString huge = fx.dir() + QStringLiteral("/huge.out");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 2^30 + 1 = 1073741825 bytes, one byte over the 1 GiB limit.
        ASSERT_TRUE(f.resize((qint64(1) << 30) + 1));  // sparse: no room taken on the disk
    }
    dialogs.answerInput(huge);
    update();
    const auto messages = dialogs.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text,
              QStringLiteral("The document '%1' is larger than 1 GiB, the most the update reads; "
                             "nothing was imported.\r\n\r\nThe patch table has been left as it "
                             "was.")
                  .arg(huge));
    EXPECT_EQ(messages[0].icon, Dialogs::Icon::Exclamation);
    // The rows imported by the previous run are still in place.
    EXPECT_EQ(patchNumbers(), (QStringList{"(summary)", "701", "702", "703"}));
}

TEST_F(Update, WhatChangedShowsEveryRecordedUpdate) {
    // The item must sit right after mnuImportDatabase and be followed by a separator.
    const QList<QAction*> items = child<QMenu>("mnuFile")->actions();
    const qsizetype at = items.indexOf(action("mnuLastUpdateChanges"));
    ASSERT_GT(at, 0);
    EXPECT_EQ(items[at - 1], action("mnuImportDatabase"));
    EXPECT_TRUE(items[at + 1]->isSeparator());
    EXPECT_EQ(action("mnuLastUpdateChanges")->text(), QStringLiteral("&What Changed..."));

    // Nothing recorded yet: a message, no window.
    action("mnuLastUpdateChanges")->trigger();
    // Before any update has been recorded, the item shows one message and opens no window.
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(shownWindow<WhatChangedWindow>("frmWhatChanged"), nullptr);

    dialogs.clear();
    // Against the fixture rows, OLD1 stays, 801 is new and OLD2 is removed, which the report
    // checks below rely on.
    dialogs.answerInput(writeDocument({kDateLine}, {"OLD1", "801"}));
    update();
    EXPECT_EQ(dialogs.messages().size(), 0u);  // the update itself shows nothing more
    action("mnuLastUpdateChanges")->trigger();
    auto* changes = shownWindow<WhatChangedWindow>("frmWhatChanged");
    ASSERT_NE(changes, nullptr);
    EXPECT_EQ(changes->geometry(), window->geometry());
    EXPECT_EQ(changes->windowTitle(), QStringLiteral("What Changed"));
    // The report in the window must equal the one built from the stored change set.
    const auto stored = update::loadChangeSet(window->database()->db());
    ASSERT_TRUE(stored.has_value());
    // The newest update at first: the last update's report.
    EXPECT_EQ(changes->txtReport->text(), update::changeReport(*stored));
    EXPECT_TRUE(changes->txtReport->text().contains(
        QStringLiteral("New data:      full.out dated 12/03/24")));
    EXPECT_TRUE(changes->txtReport->isReadOnly());
    EXPECT_TRUE(changes->txtReport->font().fixedPitch());
    // Tab leaves the date box at once, as it leaves every box.
    changes->activateWindow();
    // Key clicks reach the focus widget only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(changes));
    changes->dtSince->setFocus();
    QTest::keyClick(changes->dtSince, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), changes->cmdSince);

    // A second update shows in the open window, newest first; the item brings it forward.
    const std::string nextDate = placed({{1, "FULL 501"}, {12, "12/04/24"}});
    // Against OLD1 and 801, this document makes 802 new and removes OLD1.
    dialogs.answerInput(writeDocument({nextDate}, {"801", "802"}, "next.out"));
    update();
    action("mnuLastUpdateChanges")->trigger();
    // The item brings forward the same window object rather than opening a second one.
    EXPECT_EQ(shownWindow<WhatChangedWindow>("frmWhatChanged"), changes);
    ASSERT_EQ(changes->grdUpdates->rowCount(), 2);
    const auto cell = [&](int row, int column) {
        return changes->grdUpdates->item(row, column)->text();
    };
    // Columns 0, 1, 3 and 4 are checked; column 2 is not.
    EXPECT_EQ(QStringList({cell(0, 0), cell(0, 1), cell(0, 3), cell(0, 4)}),
              QStringList({"2", "12/04/24", "1", "1"}));
    EXPECT_EQ(QStringList({cell(1, 0), cell(1, 1), cell(1, 3), cell(1, 4)}),
              QStringList({"1", "12/03/24", "1", "1"}));
    EXPECT_TRUE(
        changes->txtReport->text().contains(QStringLiteral("\r\nOther new (1)\r\n  802  ")));

    // Choosing an older update shows its report.
    changes->grdUpdates->setCurrentCell(1, 0);
    EXPECT_TRUE(
        changes->txtReport->text().startsWith(QStringLiteral("What changed in update 1\r\n")));
    EXPECT_TRUE(
        changes->txtReport->text().contains(QStringLiteral("\r\nOther new (1)\r\n  801  ")));
    EXPECT_TRUE(changes->txtReport->text().contains(QStringLiteral("\r\nRemoved (1)\r\n  OLD2  ")));

    // Every update since a date, as one report.
    changes->dtSince->setText(QDate::currentDate().addDays(-1).toString(Qt::ISODate));
    changes->cmdSince->click();
    const QString since = changes->txtReport->text();
    EXPECT_TRUE(since.startsWith(QStringLiteral("What changed in the updates since ")));
    EXPECT_TRUE(since.contains(QStringLiteral("\r\nOther new (2)\r\n")));
    EXPECT_TRUE(since.contains(QStringLiteral("\r\nRemoved (2)\r\n")));
    // Tomorrow covers no update.
    changes->dtSince->setText(QDate::currentDate().addDays(1).toString(Qt::ISODate));
    changes->cmdSince->click();
    EXPECT_TRUE(changes->lblShown->text().startsWith(QStringLiteral("No recorded update")));
    // A day that is not one is named, and nothing else changes.
    dialogs.clear();
    // February has no 30th day, so the text parses as no date at all.
    changes->dtSince->setText(QStringLiteral("2026-02-30"));
    changes->cmdSince->click();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text,
              QStringLiteral("'2026-02-30' is not a day: type it as yyyy-mm-dd, for example "
                             "2026-12-01."));
    EXPECT_TRUE(changes->lblShown->text().startsWith(QStringLiteral("No recorded update")));

    // The chart has a bar of five counts per update.
    const auto bars = changes->chartBars();
    ASSERT_EQ(bars.size(), 2U);
    EXPECT_EQ(bars[0].first, QStringLiteral("1"));
    EXPECT_EQ(bars[0].second, (std::vector<int>{1, 1, 0, 0, 0}));
    EXPECT_EQ(bars[1].first, QStringLiteral("2"));

    // It closes with the main window.
    QPointer<WhatChangedWindow> alive(changes);
    window->close();
    EXPECT_TRUE(alive.isNull() || !alive->isVisible());
}

TEST_F(Update, ErrorsArePassedOverFiveTimesThenTheRunEnds) {
    // Each run of this document reads three lines past its end.
    std::vector<std::string> header{kDateLine};
    // The date line and a whole entry for 501, then a first line for 502 with nothing after it.
    const QString doc = writeDocument(header, {"501"});
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write(QByteArray::fromStdString(placed({{2, "502"}, {9, "RELEASED"}}) + "\r\n"));
    }
    dialogs.answerInput(doc);
    update();
    // The run reads three lines past the end for 502, and each one counts as an error and shows a
    // message.
    EXPECT_EQ(window->errorCount(), 3);
    // The partly read 502 is still stored after the errors are passed over.
    EXPECT_EQ(patchNumbers(), (QStringList{"(summary)", "501", "502"}));
    EXPECT_EQ(dialogs.messages().size(), 3u);
    EXPECT_EQ(dialogs.messages()[0].text, QStringLiteral("Input past end of file"));

    // Two more are passed over, the third ends the run and keeps the table as it was.
    dialogs.clear();
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::fromStdString(joined({kDateLine}) +
                                          placed({{2, "601"}, {9, "RELEASED"}}) + "\r\n"));
    }
    dialogs.answerInput(doc);
    update();
    // The count carries over between runs: 3 from the first run plus 2 here makes 5, and the next
    // error ends the run without adding to it.
    EXPECT_EQ(window->errorCount(), 5);
    // The ended run keeps the table the first run left.
    EXPECT_EQ(patchNumbers(), (QStringList{"(summary)", "501", "502"}));
    EXPECT_TRUE(dialogs.messages().back().text.contains(QStringLiteral("left as it was")));
    EXPECT_TRUE(window->Data1->isReadOnly());
}

namespace {

// Records the counter's text each time it is painted.
class PaintSpy : public QObject {
public:
    // Paint events are caught on the box's viewport.
    explicit PaintSpy(TextBox* box) : m_box(box) { box->viewport()->installEventFilter(this); }
    QStringList texts;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // A text is recorded only when it differs from the last one recorded, so repeated paints
        // of the same text count once.
        if (event->type() == QEvent::Paint && (texts.isEmpty() || texts.back() != m_box->text())) {
            texts << m_box->text();
        }
        // Returning false lets the paint go ahead.
        return false;
    }

private:
    TextBox* m_box;
};

}  // namespace

TEST_F(Update, ProgressIsRepaintedEveryHundredPasses) {
    std::vector<std::string> header{kDateLine};
    // With the date line there are 251 lines, enough for the 100 and 200 progress texts but not a
    // 300.
    for (int i = 0; i < 250; ++i) {
        header.push_back("no entry on this line");
    }
    dialogs.answerInput(writeDocument(header, {}));
    PaintSpy spy(child<TextBox>("txtcounter"));
    update();
    const QStringList expected{
        QStringLiteral("Updating program please wait."),
        QStringLiteral("Updating program please wait.\r\n100 lines read of full.out."),
        QStringLiteral("Updating program please wait.\r\n200 lines read of full.out."),
    };
    // Only the first three recorded texts are compared; later paints may add more.
    ASSERT_GE(spy.texts.size(), 3);
    EXPECT_EQ(spy.texts.mid(0, 3), expected);
    // Lines without a single entry are refused: the table stays as it was.
    EXPECT_EQ(patchNumbers(), (QStringList{"OLD1", "OLD2"}));
}

namespace {

// The window's database goes through a disk that fails when told to.
class UpdateOnAFaultyDisk : public Update {
protected:
    // A member is built before SetUp runs, and the constructor registers this disk as the default
    // VFS, so the window's connection goes through it.
    FaultyDisk disk;  // made before SetUp opens the window's connection
};

}  // namespace

// A write the engine answers by rolling the whole run back: the update stops at once, says
// it did not happen and why, and counts no error passed over.
TEST_F(UpdateOnAFaultyDisk, AFailedWriteStopsTheUpdateAndKeepsTheTable) {
    const QString doc = writeDocument({kDateLine}, {"201", "202", "203"});
    for (const auto& [failure, reason] :
         {std::pair{FaultyDisk::Failure::IoError, "disk I/O error"},
          std::pair{FaultyDisk::Failure::DiskFull, "database or disk is full"}}) {
        SCOPED_TRACE(reason);
        dialogs.clear();
        dialogs.answerInput(doc);
        // The second disk-changing call (write, truncate, sync or delete) after arming fails,
        // once.
        disk.arm(2, failure);  // an early write to the journal
        update();
        // Exactly one call failed, so the run stopped at that call rather than retrying.
        EXPECT_EQ(disk.failed(), 1);
        // The disk is disarmed before the checks so the test's own queries cannot fail.
        disk.arm(0);
        const auto messages = dialogs.messages();
        ASSERT_EQ(messages.size(), 1u);
        // The reasons are SQLite's own messages for SQLITE_IOERR and SQLITE_FULL.
        EXPECT_EQ(messages[0].text.toStdString(),
                  "The update of '" + fx.path().toStdString() + "' did not happen: " + reason +
                      ".\r\n\r\nThe patch table has been left as it was.");
        EXPECT_EQ(messages[0].icon, Dialogs::Icon::Exclamation);
        EXPECT_EQ(patchNumbers(), (QStringList{"OLD1", "OLD2"}));
        EXPECT_EQ(window->errorCount(), 0);
        EXPECT_TRUE(window->Data1->isReadOnly());
        EXPECT_EQ(dialogs.busyDepth(), 0);
        EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 0 of 2 found."));
    }
    // A journal that cannot be made ends the run the same way, rather than being passed over
    // as the error of one row.
    dialogs.clear();
    dialogs.answerInput(doc);
    // The first open of a main journal fails with SQLITE_CANTOPEN.
    disk.armJournalOpens(1);
    update();
    EXPECT_EQ(disk.journalOpensFailed(), 1);
    disk.armJournalOpens(0);
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages()[0].text,
              QStringLiteral("The update of '%1' did not happen: its journal '%1-journal' could "
                             "not be made (unable to open database file).\r\n\r\nThe patch "
                             "table has been left as it was.")
                  .arg(fx.path()));
    EXPECT_EQ(patchNumbers(), (QStringList{"OLD1", "OLD2"}));
    EXPECT_EQ(window->errorCount(), 0);
    // The disk mended, the same document goes in.
    dialogs.answerInput(doc);
    // With the disk disarmed, the same document imports in full.
    update();
    EXPECT_EQ(patchNumbers(), (QStringList{"(summary)", "201", "202", "203"}));
}
