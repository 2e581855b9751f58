/*
 * Checks the main window: its first screen over a summary row and two patches, the captions and
 * read-only state of its controls and menus, the level boxes, and the closing of adopted windows
 * on Exit. The MainWindowOpen tests build their own fixture and spoil or lock it, then construct
 * the window and call load. Load must then fail with exactly one error box, or succeed when the
 * password is in the environment.
 */
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QSettings>

#include "database/SoftwareLevel.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::browser;
using namespace wendle::test;

namespace {

// The summary row's description, with CRLF line breaks, which the first screen must show
// unchanged.
const QString kSummaryDescription = QStringLiteral(
    "Data obtained from full.out dated 12/03/24\r\n\r\nIf the date above is more "
    "than 5 weeks ago please update.");

class FirstScreen : public WindowTest {
protected:
    // Three rows: the summary row with no patch number, patch 101 with "Y" under level 3 2 201 and
    // "L" under 6 4, and patch 102 with no level cells.
    void fill(FixtureDb& db) override {
        db.addPatch({{QStringLiteral("DESCRIPTION"), kSummaryDescription},
                     {QStringLiteral("APPLICATION AND COMPONENTS"),
                      QStringLiteral("The updated access database")}});
        db.addPatch(patchRow(QStringLiteral("101"), QStringLiteral("First patch"),
                             {{QStringLiteral("3 2 201"), QStringLiteral("Y")},
                              {QStringLiteral("6 4"), QStringLiteral("L")}}));
        db.addPatch(patchRow(QStringLiteral("102"), QStringLiteral("Second patch")));
    }
};

}  // namespace

TEST_F(FirstScreen, ShowsTheWholeTableFromItsFirstRow) {
    // The count includes the summary row; position 0 is that row, so txtPatch is empty.
    EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 0 of 3 found."));
    EXPECT_EQ(box("txtCount"), QStringLiteral("3"));
    EXPECT_EQ(box("txtDescription"), kSummaryDescription);
    EXPECT_EQ(box("txtPatch"), QString());
    EXPECT_EQ(navigation(), QStringLiteral("NL--"));
    EXPECT_EQ(focused(), QStringLiteral("cmdFind"));
    // With nothing chosen, every filter reads "All" and the matching All menu items are checked.
    EXPECT_EQ(box("txtSearch"),
              QStringLiteral("Search Parameters : Software = \"All\" Application = \"All\"\r\n"
                             "Status = \"All\" "));
    EXPECT_TRUE(action("mnuSoftwareAll")->isChecked());
    EXPECT_TRUE(action("mnuApplicationAll")->isChecked());
    EXPECT_TRUE(action("mnuStatusAll")->isChecked());
    EXPECT_TRUE(action("mnuIncorporated")->isChecked());
    EXPECT_FALSE(action("mnuRecommended")->isChecked());
    EXPECT_TRUE(window->windowTitle().startsWith(QStringLiteral(
        "Nyvo Wendle        Details displayed may be in commercial confidence.      ")));
    EXPECT_TRUE(window->windowTitle().endsWith(QStringLiteral("Issue 7")));
    // The window offers no maximize button.
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(button("cmdFirst")->isDefault());
}

TEST_F(FirstScreen, ControlsAndMenusCarryTheirCaptions) {
    // Captions keep the & that marks each mnemonic letter and are compared as stored.
    const std::vector<std::pair<const char*, const char*>> buttons = {
        {"cmdReset", "&Reset"},       {"cmdSearchDatabase", "S&earch Database"},
        {"cmdFind", "Fi&nd"},         {"cmdNext", "&Next"},
        {"cmdPrevious", "&Previous"}, {"cmdFirst", "F&irst"},
        {"cmdLast", "&Last"},         {"cmdExit", "E&xit"}};
    for (const auto& [name, caption] : buttons) {
        EXPECT_EQ(button(name)->text(), QString::fromLatin1(caption)) << name;
    }
    QStringList bar;
    for (QAction* a : window->menuBar()->actions()) {
        bar << a->text();
    }
    EXPECT_EQ(bar, (QStringList{"&File", "&Software Level", "&Application", "&Status",
                                "Re&commended", "I&ncorporated", "&Old Patches", "Fir&mware",
                                "&Update", "&Display Patch List", "&Help"}));
    EXPECT_EQ(action("mnuCheckPatch")->text(),
              QStringLiteral("&Check Patch List For Later Released Patches."));
    EXPECT_EQ(action("mnuStatusAll")->text(), QStringLiteral("&All"));
    EXPECT_EQ(action("mnuNotReleased")->text(), QStringLiteral("No&t Released"));
    EXPECT_EQ(action("mnuAC15")->text(), QStringLiteral("AC&15"));
    EXPECT_EQ(action("mnuQel")->text(), QStringLiteral("&Qel"));
    EXPECT_EQ(action("mnuRecommended")->text(), QStringLiteral("Reco&mmended Patches Only"));
    EXPECT_EQ(child<QLabel>("lbl32201")->text(), QStringLiteral("3.2.201"));
    EXPECT_EQ(child<QLabel>("lbl64")->text(), QStringLiteral("6.4"));
    // Each current level has a read-only box named txt plus its digits, such as txt32201 beside
    // the label lbl32201.
    for (const SoftwareLevel& level : currentLevels()) {
        auto* levelBox = child<QLineEdit>(("txt" + level.digits()).toLatin1().constData());
        ASSERT_NE(levelBox, nullptr);
        EXPECT_TRUE(levelBox->isReadOnly());
    }
    for (const char* name : {"txtPatch", "txtIssue", "txtClass", "txtRecommended", "txtStatus",
                             "txtProduct", "txtSCTY", "txtCount"}) {
        EXPECT_TRUE(child<QLineEdit>(name)->isReadOnly()) << name;
    }
    for (const char* name :
         {"txtDescription", "txtApplication", "txtReplacement", "txtSearch", "txtLoadpatch"}) {
        EXPECT_TRUE(child<TextBox>(name)->isReadOnly()) << name;
    }
    // Of these boxes, only the counter is left editable.
    EXPECT_FALSE(child<TextBox>("txtcounter")->isReadOnly());
}

TEST_F(FirstScreen, LevelBoxesShowTheRowsCells) {
    // Next moves from the summary row to 101: txt32201 and txt64 show its cells, and txt63 is
    // empty because the row has nothing at that level.
    button("cmdNext")->click();
    EXPECT_EQ(box("txtPatch"), QStringLiteral("101"));
    EXPECT_EQ(box("txt32201"), QStringLiteral("Y"));
    EXPECT_EQ(box("txt64"), QStringLiteral("L"));
    EXPECT_EQ(box("txt63"), QString());
    EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 1 of 3 found."));
}

TEST_F(FirstScreen, ExitClosesEveryOtherWindow) {
    QWidget other;
    other.show();
    // adopt registers another window with the main window, so that Exit closes it too.
    window->adopt(&other);
    action("mnuExit")->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(other.isVisible());
}

TEST_F(FirstScreen, AnAdoptedWindowThatWentFirstIsPassedOver) {
    auto* gone = new QWidget(nullptr, Qt::Window);
    QWidget kept(nullptr, Qt::Window);
    gone->show();
    kept.show();
    window->adopt(gone);
    window->adopt(&kept);
    // The adopted window is deleted before Exit; Exit must pass over it and still hide the one
    // that remains.
    delete gone;
    action("mnuExit")->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(kept.isVisible());
}

namespace {

// what names the case in failure output, arrange spoils the fixture before load and may start a
// process in holder, and code is the number expected after "ERROR #".
struct OpenFailure {
    const char* what;
    std::function<void(FixtureDb&, QProcess&)> arrange;
    int code;
};

}  // namespace

TEST(MainWindowOpen, FailedOpenShowsTheErrorBoxAndEnds) {
    const std::vector<OpenFailure> cases = {
        {"wrong password",
         [](FixtureDb& fx, QProcess&) {
             QSettings(fx.iniPath(), QSettings::IniFormat)
                 .setValue(QStringLiteral("DatabasePassword"), QStringLiteral("nope"));
         },
         26},
        {"missing file", [](FixtureDb& fx, QProcess&) { QFile::remove(fx.path()); }, 14},
        {"empty password",
         [](FixtureDb& fx, QProcess&) {
             QSettings(fx.iniPath(), QSettings::IniFormat)
                 .setValue(QStringLiteral("DatabasePassword"), QStringLiteral(""));
         },
         3031},
        {"settings that are not settings",
         [](FixtureDb& fx, QProcess&) {
             QFile ini(fx.iniPath());
             ASSERT_TRUE(ini.open(QIODevice::Append));
             // Appends raw bytes to the settings file, so the file can no longer be read as
             // settings.
             ini.write(
                 QByteArray("\x7f"
                            "ELF\x02\x01\x00",
                            7));
         },
         14},
        {"a line break in the database path",
         [](FixtureDb& fx, QProcess&) {
             // A trailing line break makes the stored path name a different file from the
             // database.
             QSettings(fx.iniPath(), QSettings::IniFormat)
                 .setValue(QStringLiteral("DatabasePath"), fx.path() + QLatin1Char('\n'));
         },
         14},
        {"in use by another program",
         [](FixtureDb& fx, QProcess& holder) {
             // flock(1) takes the same kind of lock a running copy holds.
             holder.start(QStringLiteral("flock"), {QStringLiteral("-x"), fx.path(),
                                                    QStringLiteral("sleep"), QStringLiteral("30")});
             ASSERT_TRUE(holder.waitForStarted());
             // The 300 ms wait gives the holder time to take the lock before load runs.
             QTest::qWait(300);
         },
         5},
    };
    for (const OpenFailure& c : cases) {
        // Each case gets a fresh fixture, closed first so that only the window opens the file.
        FixtureDb fx;
        fx.close();
        QProcess holder;
        c.arrange(fx, holder);
        Settings settings(fx.iniPath());
        ScriptedDialogs dialogs;
        Wendle window(settings, dialogs);
        // load returns false, and the window never shows. Exactly one message is shown, titled
        // ERROR, with the exclamation icon, starting with the case's number.
        EXPECT_FALSE(window.load()) << c.what;
        EXPECT_FALSE(window.isVisible()) << c.what;
        const auto shown = dialogs.messages();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        EXPECT_EQ(shown[0].title, QStringLiteral("ERROR")) << c.what;
        EXPECT_EQ(shown[0].icon, Dialogs::Icon::Exclamation) << c.what;
        EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("ERROR #%1: ").arg(c.code)))
            << c.what << ": " << shown[0].text.toStdString();
        // Only the wrong-password message is checked for the file path and the variable's name.
        if (c.code == 26) {
            // Which file, and where the password comes from.
            EXPECT_TRUE(shown[0].text.contains(fx.path()) &&
                        shown[0].text.contains(QStringLiteral("WENDLE_DB_PASSWORD")))
                << shown[0].text.toStdString();
        }
        // Ends the lock holder, if one was started, and waits for it before the next case.
        holder.kill();
        holder.waitForFinished();
    }
}

// A database made by wendle-cli with the password in WENDLE_DB_PASSWORD opens in the window
// as well: the variable stands before the setting in both programs.
TEST(MainWindowOpen, ThePasswordInTheEnvironmentOpensTheDatabase) {
    FixtureDb fx;
    fx.close();
    // The setting holds a wrong password and the variable holds the fixture's own, so load
    // succeeds only if the variable is read first.
    QSettings(fx.iniPath(), QSettings::IniFormat)
        .setValue(QStringLiteral("DatabasePassword"), QStringLiteral("not this one"));
    qputenv("WENDLE_DB_PASSWORD", FixtureDb::kPassword.toUtf8());
    Settings settings(fx.iniPath());
    ScriptedDialogs dialogs;
    Wendle window(settings, dialogs);
    const bool loaded = window.load();
    // The variable is removed straight after load, before any expectation, so later tests run
    // without it.
    qunsetenv("WENDLE_DB_PASSWORD");
    EXPECT_TRUE(loaded);
    // A successful load shows no message at all.
    EXPECT_EQ(dialogs.messages().size(), 0u);
}
