/*
 * GUI tests for the main window's two check items, which read a switch listing picked in the file
 * dialog, write a report to a fixed path and show it in a frmBlank window. SetUp fills a fixture
 * database with five patch rows and builds the window over its settings with a MarkingDialogs
 * script. It then waits for the window's timer to stop. Each test queues dialog answers before
 * triggering an item. It then compares the report file's bytes, the shown report window, the
 * messages and the check marks. <sys/stat.h> supplies mkfifo for the FIFO case.
 */
#include <sys/stat.h>

#include <QMenuBar>

#include "database/Schema.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "platform/gui/frmBlank.h"
#include "support/CheckReport.h"
#include "support/ScratchHome.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::browser;
using namespace wendle::test;

namespace {

// Records the check marks of both check items while the file dialog is up.
class MarkingDialogs : public ScriptedDialogs {
public:
    // The window calls openFile while a check runs, so this reads which check item is ticked
    // during the dialog. It appends two entries per call, patch item first, then level item.
    QString openFile(const OpenFileOptions& options) override {
        if (window) {
            marks << (window->mnuCheckPatch->isChecked() ? QStringLiteral("check")
                                                         : QStringLiteral("-"));
            marks << (window->mnuCheckPatchLevel->isChecked() ? QStringLiteral("level")
                                                              : QStringLiteral("-"));
        }
        // The base still returns the queued answer, or Cancel when none is queued.
        return ScriptedDialogs::openFile(options);
    }
    // Set in SetUp once the window exists and cleared in TearDown; while it is null, openFile
    // records no marks.
    Wendle* window = nullptr;
    QStringList marks;
};

class CheckWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // Patch 101 gets issues 1, 2 and 3, so 3 is its latest: a listing holding "00101  2 A"
        // reports "101 3 A Update to this issue.", and one holding issue 3 reports OK.
        for (const char* issue : {"1", "2", "3"}) {
            fx.addPatch(patchRow("101", "Routing fault", {{field::Issue, issue}}));
        }
        // Patch 102 is withdrawn and replaced by 103, so its report line ends "W/D 103".
        fx.addPatch(patchRow("102", "Lamp", {{field::Status, "W/D"}, {field::Replacement, "103"}}));
        // Patch 201 is the only recommended row and is flagged under the "6 4" field, so only the
        // level check for 6.4 lists it when the listing lacks it.
        fx.addPatch(patchRow("201", "Recommended one",
                             {{field::Recommended, "R"}, {"6 4", "Y"}, {field::Issue, "2"}}));
        // All five rows (3 + 1 + 1) are in before the window loads, which is why the counter later
        // reads "of 5".
        fx.close();
        window = std::make_unique<Wendle>(fx.settings(), dialogs);
        // Set after construction because MarkingDialogs reads the window's menu items.
        dialogs.window = window.get();
        ASSERT_TRUE(window->load());
        // Items are triggered only after the window's timer has stopped.
        ASSERT_TRUE(waitFor([this] { return !window->Timer1->isActive(); }));
    }
    void TearDown() override { dialogs.window = nullptr; }

    // Writes the bytes exactly as given, CRLF included, into the scratch home and returns the path
    // for answerOpenFile.
    QString listing(const QString& name, const QByteArray& bytes) {
        const QString path = home.path(name);
        writeFileBytes(path, bytes);
        return path;
    }
    // Every report starts with this header; a listing that cannot be read leaves a report of the
    // header alone.
    QByteArray header() const { return checkReportHeader(fixedpath::Report); }
    // The fixed report path; tests link or write a file here to make it collide with the database
    // or the listing.
    QString report() const { return home.path(QStringLiteral("patchlst.txt")); }
    // Null while no report window is shown.
    frmBlank* reportWindow() const { return shownWindow<frmBlank>("frmBlank"); }

    ScratchHome home;
    FixtureDb fx;
    MarkingDialogs dialogs;
    std::unique_ptr<Wendle> window;
};

TEST_F(CheckWindow, CancelAtTheDialogChangesNothing) {
    // Choosing mnuReleased first puts a known text in the counter, so a Reset after Cancel would
    // show.
    window->findChild<QAction*>(QStringLiteral("mnuReleased"))->trigger();
    const QString prompt = window->txtcounter->text();
    // Nothing is queued, so the scripted file dialog cancels.
    window->mnuCheckPatch->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const Dialogs::OpenFileOptions& options = dialogs.shown().front().fileOptions;
    EXPECT_EQ(options.defaultExtension, QStringLiteral(".*"));
    EXPECT_EQ(options.filter, QStringLiteral("All Files (*.*)|*.*|Text Files (*.txt)|*.txt"));
    EXPECT_EQ(options.filterIndex, 1);
    EXPECT_EQ(dialogs.marks, (QStringList{"check", "-"}));
    EXPECT_FALSE(window->mnuCheckPatch->isChecked());
    EXPECT_EQ(window->txtcounter->text(), prompt);  // no Reset
    EXPECT_FALSE(QFile::exists(report()));
    EXPECT_EQ(reportWindow(), nullptr);
}

TEST_F(CheckWindow, ReportWrittenShownAndRefilledByTheNextCheck) {
    window->findChild<QAction*>(QStringLiteral("mnuReleased"))->trigger();
    // The listing holds patch 101 at issue 2 against a latest of 3, giving the one "Update to this
    // issue." line.
    dialogs.answerOpenFile(listing(QStringLiteral("a.lis"), "00101  2 A  x\r\n"));
    window->mnuCheckPatch->trigger();
    EXPECT_EQ(readFileBytes(report()), header() + "101 3 A Update to this issue.\r\n");
    EXPECT_FALSE(window->mnuCheckPatch->isChecked());
    EXPECT_EQ(window->txtcounter->text(), QStringLiteral("Patch 0 of 5 found."));  // Reset
    EXPECT_TRUE(window->findChild<QAction*>(QStringLiteral("mnuStatusAll"))->isChecked());
    EXPECT_EQ(window->errorCount(), 0);
    // Zero means every busy state entered during the check was left again.
    EXPECT_EQ(dialogs.busyDepth(), 0);

    frmBlank* shown = reportWindow();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), QStringLiteral("Wendle"));
    EXPECT_EQ(shown->geometry(), window->geometry());
    // The file is read as Latin-1 so the shown text matches it byte for byte.
    EXPECT_EQ(shown->Text1->text(), QString::fromLatin1(readFileBytes(report())));
    EXPECT_TRUE(shown->Text1->isReadOnly());
    EXPECT_EQ(shown->Text1->font().family(), QStringLiteral("Courier New"));
    EXPECT_DOUBLE_EQ(shown->Text1->font().pointSizeF(), 9.75);
    EXPECT_EQ(shown->Text1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(shown->Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(shown->mnuExit->text(), QStringLiteral("E&xit"));

    // Lines that are not patch lines ("LPAT", "1", "2", "3") are copied into the report as they
    // stand, then 102 gets its withdrawn line.
    dialogs.answerOpenFile(
        listing(QStringLiteral("b.lis"), "LPAT\r\n1\r\n2\r\n3\r\n00102  1 A  x\r\n"));
    window->mnuCheckPatch->trigger();
    // The second check refills the window already shown rather than opening another.
    EXPECT_EQ(reportWindow(), shown);
    EXPECT_EQ(
        shown->Text1->text(),
        QString::fromLatin1(header() + "1\r\n2\r\n3\r\n00102  1 A  x\r\n102 1 A W/D 103\r\n"));
    shown->mnuExit->trigger();
    EXPECT_EQ(reportWindow(), nullptr);
}

TEST_F(CheckWindow, AnUnreadableListingShowsNoReport) {
    dialogs.answerOpenFile(home.path(QStringLiteral("absent.lis")));
    window->mnuCheckPatch->trigger();
    EXPECT_EQ(reportWindow(), nullptr);
    EXPECT_FALSE(window->mnuCheckPatch->isChecked());
    EXPECT_EQ(window->errorCount(), 100);
    // A missing listing still leaves a header-only report, and no message box is raised.
    EXPECT_EQ(readFileBytes(report()), header());
    EXPECT_TRUE(dialogs.messages().empty());
}

// The report's fixed path may lead to the database (a link left by a script, a setting
// pointing at the home folder): the check then never begins, and says why.
TEST_F(CheckWindow, AReportThatWouldLandOnTheDatabaseIsRefused) {
    // The database bytes are kept so the test can prove the refused check did not write to them.
    QFile db(fx.path());
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    const QByteArray before = db.readAll();
    db.close();
    // The report path becomes a symlink to the open database.
    ASSERT_TRUE(QFile::link(fx.path(), report()));
    dialogs.answerOpenFile(listing(QStringLiteral("switch.lis"), "00101  2 A  x\r\n"));
    window->mnuCheckPatch->trigger();
    const auto shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Cannot write '%1': It is the open patch database '%2'")
                                 .arg(report(), fx.path()));
    EXPECT_EQ(shown[0].icon, Dialogs::Icon::Exclamation);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    EXPECT_EQ(db.readAll(), before);
    EXPECT_TRUE(QFileInfo(report()).isSymLink());
    EXPECT_FALSE(window->mnuCheckPatch->isChecked());
    EXPECT_EQ(reportWindow(), nullptr);
}

// A listing saved as the report's file (or linked to it) would be replaced by its own
// report: the check never begins, and names both.
TEST_F(CheckWindow, AReportThatWouldReplaceTheListingIsRefused) {
    const QByteArray bytes = "00101  2 A  x\r\n";
    const QString elsewhere = listing(QStringLiteral("switch.lis"), bytes);
    // The first pass saves the listing under the report's own name. The second links the report
    // path to a listing kept elsewhere.
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "linked" : "the report's file");
        // Clears whatever the previous pass left at the report path, file or link.
        QFile::remove(report());
        const QString chosen = linked ? elsewhere : listing(QStringLiteral("patchlst.txt"), bytes);
        if (linked) {
            ASSERT_TRUE(QFile::link(elsewhere, report()));
        }
        // Clears the previous pass's dialogs so exactly one message is expected.
        dialogs.clear();
        dialogs.answerOpenFile(chosen);
        window->mnuCheckPatch->trigger();
        const auto shown = dialogs.messages();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].text,
                  QStringLiteral("Cannot write '%1': It is the switch listing '%2' being checked")
                      .arg(report(), chosen));
        EXPECT_EQ(readFileBytes(chosen), bytes);
        EXPECT_FALSE(window->mnuCheckPatch->isChecked());
        EXPECT_EQ(reportWindow(), nullptr);
    }
}

TEST_F(CheckWindow, TheLevelItemAddsTheMissingRecommendedPatches) {
    QStringList file;
    // The two check items must be the first two entries of the File menu.
    for (QAction* a : window->findChild<QMenu*>(QStringLiteral("mnuFile"))->actions()) {
        file << a->objectName();
    }
    EXPECT_EQ(file.mid(0, 2), (QStringList{"mnuCheckPatch", "mnuCheckPatchLevel"}));

    window->findChild<QAction*>(QStringLiteral("mnu64"))->trigger();
    // The level item asks for the level before the file dialog, so both answers are queued in that
    // order.
    dialogs.answerInput(QStringLiteral("6.4"));
    dialogs.answerOpenFile(listing(QStringLiteral("c.lis"), "00101  3 A  x\r\n"));
    window->mnuCheckPatchLevel->trigger();
    const ScriptedDialogs::Shown& asked = dialogs.shown().front();
    EXPECT_EQ(asked.kind, ScriptedDialogs::Shown::Input);
    EXPECT_EQ(asked.defaultText, QStringLiteral("6.4"));  // the ticked level
    EXPECT_EQ(dialogs.marks, (QStringList{"-", "level"}));
    EXPECT_FALSE(window->mnuCheckPatchLevel->isChecked());
    // 101 is at its latest issue, so OK. 201 is absent from the listing, so it is listed with its
    // issue 2.
    EXPECT_EQ(readFileBytes(report()),
              header() +
                  "101 3 A OK\r\n\r\nRecommended released patches for software level 6.4 "
                  "that this listing does not hold:\r\n201 2 A Recommended one\r\n");
    ASSERT_NE(reportWindow(), nullptr);

    dialogs.clear();
    // An unknown level stops the check after the input box, so only the input box and the message
    // are shown.
    dialogs.answerInput(QStringLiteral("9.9"));
    window->mnuCheckPatchLevel->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages().front().text, QStringLiteral("There is no software level 9.9."));
    EXPECT_EQ(dialogs.shown().size(), 2u);  // no file dialog
}

}  // namespace

namespace {

// A listing that could never end (a device, a pipe) is refused with a message saying so;
// the check gives up as for any listing it cannot read, and shows no report.
TEST_F(CheckWindow, AListingThatMayNeverEndIsRefusedWithAMessage) {
    const QString fifo = home.path(QStringLiteral("switch.fifo"));
    // Creates a named pipe readable and writable by the owner only; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Both kinds could be read without end; each case names its kind in the expected message.
    for (const auto& [path, kind] :
         {std::pair{QStringLiteral("/dev/zero"), "a device"}, std::pair{fifo, "a FIFO"}}) {
        dialogs.clear();
        dialogs.answerOpenFile(path);
        window->mnuCheckPatch->trigger();
        ASSERT_EQ(dialogs.messages().size(), 1u);
        EXPECT_EQ(dialogs.messages().front().text.toStdString(),
                  "Cannot read '" + path.toStdString() + "': Not a regular file (" + kind + ")");
        EXPECT_EQ(dialogs.messages().front().icon, Dialogs::Icon::Exclamation);
        EXPECT_EQ(reportWindow(), nullptr);
        // As with a missing listing, the report keeps its header alone.
        EXPECT_EQ(readFileBytes(report()), header());
        EXPECT_FALSE(window->mnuCheckPatch->isChecked());
    }
}

// A report too long to hold as text shows its head, whole lines only, and where the whole
// report is; the file keeps every line.
TEST_F(CheckWindow, AReportLongerThanTheWindowHoldsShowsItsHeadAndWhereTheRestIs) {
    // Each block is 6 + 100000 + 2 + 6 + 15 = 100029 bytes. Sixty blocks make 6001740 bytes, all
    // copied into the report, which puts it well past kShownReportLimit.
    const QByteArray block =
        "LPAT\r\n" + QByteArray(100000, 'x') + "\r\n1\r\n2\r\n00101  2 A  x\r\n";
    dialogs.answerOpenFile(listing(QStringLiteral("long.lis"), block.repeated(60)));
    window->mnuCheckPatch->trigger();
    const QByteArray written = readFileBytes(report());
    ASSERT_GT(written.size(), frmBlank::kShownReportLimit);
    // Each of the sixty patch lines yields its own report line in the file.
    EXPECT_EQ(written.count("101 3 A Update to this issue.\r\n"), 60);
    frmBlank* shown = reportWindow();
    ASSERT_NE(shown, nullptr);
    const QString text = shown->Text1->text();
    // The note starts with a CRLF, so the text before it is the shown head.
    const qsizetype note = text.indexOf(QStringLiteral("\r\n(The report is longer"));
    ASSERT_GT(note, 0);
    EXPECT_TRUE(QString::fromLatin1(written).startsWith(text.left(note)));
    // The head is cut at a line end, never mid-line.
    EXPECT_TRUE(text.left(note).endsWith(QStringLiteral("\r\n")));
    EXPECT_LE(note, frmBlank::kShownReportLimit);
    EXPECT_TRUE(
        text.endsWith(QStringLiteral("The whole report is in ") + report() + QStringLiteral(".)")));
}

}  // namespace
