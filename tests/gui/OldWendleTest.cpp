/*
 * GUI tests for the old patches window, which the main window opens from its mnuOldPatches menu
 * item. The OldWindow fixture fills the current table with a summary row and three patches, then
 * calls the virtual fillOld to fill the old full-out table and the loadpatch rows. SetUp opens the
 * window and waits until its Timer1 stops, so each test starts from a settled screen. The tests
 * click buttons, trigger menu actions or call handlers, then read text boxes through helpers that
 * join several boxes into one comparable line. EmptyOldTable keeps the current rows but leaves the
 * old table empty.
 */
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include "database/DataSource.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/SoftwareLevel.h"
#include "help/HelpText.h"
#include "help/gui/frmOldHelp.h"
#include "old/gui/frmOldWendle.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::old;
using namespace wendle::help;
using namespace wendle::test;

namespace {

// Builds an old-table row from the four key fields and a fixed application. The entries in extra
// are inserted after these defaults; the 77 row uses this to give field::Application the value
// "DPNSS trunks", which the mnuDPNSS cases rely on to find exactly one match.
FixtureDb::Row oldRow(const QString& number, const QString& issue, const QString& patchClass,
                      const QString& description, const FixtureDb::Row& extra = {}) {
    FixtureDb::Row row{{field::PatchNumber, number},
                       {field::Issue, issue},
                       {field::Class, patchClass},
                       {field::Description, description},
                       {field::Application, QStringLiteral("Call handling")}};
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        row.insert(it.key(), it.value());
    }
    return row;
}

// The main window with the old patches window open over it, past both start-up Resets.
class OldWindow : public WindowTest {
protected:
    // Four current rows: a summary row with no patch number, then 123, 12 and 77. The main window
    // therefore counts four, which later tests check to show the old window left it alone. Patch
    // 12 only appears under 123's number, so its class A variant is looked up through 123.
    void fill(FixtureDb& db) override {
        db.addPatch({{field::Description, QStringLiteral("Data obtained from full.out dated x")},
                     {field::Application, QStringLiteral("The updated access database")}});
        db.addPatch(
            patchRow("123", "Current 123",
                     {{field::Issue, "11"}, {field::Status, "W/D"}, {field::Recommended, "R"}}));
        db.addPatch(patchRow("12", "Current 12", {{field::Class, "B"}}));
        db.addPatch(
            patchRow("77", "Current 77", {{field::Status, "LIMITED"}, {field::Recommended, "R"}}));
        // Virtual, so a subclass can replace the old rows while keeping these current ones.
        fillOld(db);
    }
    // Five old rows: a summary, two class variants of 12 under the same issue, 55 with no current
    // counterpart, and 77. The level-column values (Y, I, L) are what the level search filters on.
    // Under "3 7 002", 12/A and 77 match, and 12/B holds its value in another column.
    virtual void fillOld(FixtureDb& db) {
        addOld(db, {{field::Description, QStringLiteral("Data obtained from old.out dated x")},
                    {field::Application, QStringLiteral("The updated access database")}});
        addOld(db, oldRow("12", "1", "A", "Old twelve A", {{"3 7 002", "Y"}}));
        addOld(db, oldRow("12", "1", "B", "Old twelve B", {{"3 1", "I"}}));
        addOld(db, oldRow("55", "2", "C", "No counterpart", {{"2 1", "Y"}}));
        addOld(db, oldRow("77", "1", "A", "Old seventy-seven",
                          {{"3 7 002", "L"}, {field::Application, "DPNSS trunks"}}));
        db.addLoadpatch("12", "1", "3.5.1.01");
        db.addLoadpatch("12", "1", "2.4.1.01");
        db.addLoadpatch("12", "1", "3.1.0.02");
        db.addLoadpatch("77", "1", "3.7.0.02");
    }
    static void addOld(FixtureDb& db, const FixtureDb::Row& row) { db.add(table::OldFullOut, row); }

    // Returns early when the base setup failed fatally, so open() never works on a main window
    // that is not there.
    void SetUp() override {
        WindowTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        open();
    }
    // Triggers the main window's menu item, takes the window it now holds, and waits until Timer1
    // is no longer active. The tests treat that as the end of the start-up Resets. Later tests
    // also call open() again after a close, to get a fresh window.
    void open() {
        action("mnuOldPatches")->trigger();
        old = qobject_cast<frmOldWendle*>(window->oldWendle());
        ASSERT_NE(old, nullptr);
        ASSERT_TRUE(waitFor([this] { return !old->Timer1->isActive(); }));
    }

    QPushButton* oldButton(const char* name) const { return childOf<QPushButton>(old, name); }
    QAction* oldAction(const char* name) const { return childOf<QAction>(old, name); }
    QString oldBox(const char* name) const { return boxOf(old, name); }
    // Patch, status, recommended and Loadpatch boxes as one line.
    QString shown() const {
        // Empty boxes leave their separators side by side. A screen showing nothing reads " |  |
        // |  | ", and a blank recommended box holding one space reads "|   |".
        return QStringList{oldBox("txtPatch"), oldBox("txtClass"), oldBox("txtStatus"),
                           oldBox("txtRecommended"), oldBox("txtLoadpatch")}
            .join(QStringLiteral(" | "));
    }
    QString oldCounter() const { return oldBox("txtcounter"); }
    // Passes once the main window's oldWendle() is null, that is, once the old window has gone.
    void closed() {
        ASSERT_TRUE(waitFor([this] { return window->oldWendle() == nullptr; }));
    }

    // Set by open(), and replaced each time open() runs again.
    frmOldWendle* old = nullptr;
};

}  // namespace

// After start-up the window is on the summary record. The counter says 0, while txtCount says 5,
// because the summary row is counted among the five.
TEST_F(OldWindow, FirstScreen) {
    EXPECT_EQ(oldCounter(), QStringLiteral("Patch 0 of 5 found."));
    EXPECT_EQ(oldBox("txtCount"), QStringLiteral("5"));
    EXPECT_EQ(oldBox("txtDescription"), QStringLiteral("Data obtained from old.out dated x"));
    EXPECT_EQ(oldBox("txtStatus"), QString());
    EXPECT_EQ(oldBox("txtRecommended"), QString());
    EXPECT_EQ(navigationOf(old), QStringLiteral("NL--"));
    EXPECT_EQ(old->focusWidget(), oldButton("cmdFind"));
    EXPECT_EQ(oldBox("txtSearch"),
              QStringLiteral("Search Parameters : Software = \"All\" Application = \"All\"\r\n"
                             "Status = \"All\" "));
    EXPECT_EQ(old->windowTitle(),
              QStringLiteral("Nyvo Old Wendle        Details displayed may be in commercial "
                             "confidence."));
    EXPECT_EQ(old->palette().color(QPalette::Window), QColor(128, 255, 255));
    EXPECT_FALSE(old->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(old->geometry(), window->geometry());
    EXPECT_TRUE(oldButton("cmdFirst")->isDefault());
    EXPECT_TRUE(oldAction("mnuSoftwareAll")->isChecked());
    EXPECT_TRUE(oldAction("mnuApplicationAll")->isChecked());
    // Its own handle on the file, its own timer, and the main window's result untouched.
    EXPECT_NE(&old->Data1->database(), &window->database()->db());
    EXPECT_NE(old->Timer1, window->Timer1);
    EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 0 of 4 found."));

    QStringList bar;
    for (QAction* a : old->menuBar()->actions()) {
        bar << a->text();
    }
    EXPECT_EQ(bar, (QStringList{"&File", "&Software Level", "&Application", "La&test Patches",
                                "&Display Patch List", "&Help"}));
    QStringList levels;
    for (QAction* a : childOf<QMenu>(old, "mnuSoftwareLevel")->actions()) {
        levels << a->text();
    }
    EXPECT_EQ(levels, (QStringList{"2.1", "2.3", "2.4", "3.1", "3.2.001", "3.2.101", "3.2.201",
                                   "3.4.101", "3.4.201", "3.5.101", "3.5.301", "3.5.401", "3.6.001",
                                   "3.6.201", "3.7.001", "3.7.101", "3.7.002", "&All"}));
    // Each old level has a caption label lbl<digits> and a read-only box txt<digits>, both found
    // by the level's digits.
    for (const SoftwareLevel& level : oldLevels()) {
        const QByteArray digits = level.digits().toLatin1();
        EXPECT_EQ(childOf<QLabel>(old, ("lbl" + digits).constData())->text(), level.captionText());
        EXPECT_TRUE(childOf<QLineEdit>(old, ("txt" + digits).constData())->isReadOnly());
    }
    EXPECT_EQ(old->findChild<QLineEdit*>(QStringLiteral("txtSCTY")), nullptr);
    // Main-window items that the old window must not carry. The failure message names whichever
    // one is present.
    for (const char* missing :
         {"mnuStatusAll", "mnuRecommended", "mnuIncorporated", "mnuUpdate", "mnuCheckPatch",
          "mnuOldPatches", "mnuFirmware", "mnuSupport", "mnuAbout"}) {
        EXPECT_EQ(old->findChild<QAction*>(QString::fromLatin1(missing)), nullptr) << missing;
    }
}

TEST_F(OldWindow, EveryMoveShowsTheStatusAndLoadpatchOfTheRowShown) {
    struct Step {
        const char* button;
        const char* counter;
        const char* shown;
    };
    // 12/B takes current 12, class B. 55 has no current row, so its status, recommended and
    // loadpatch boxes stay empty.
    const std::vector<Step> steps = {
        // 12/A/1 takes the first current row that contains it: 123, class A, issue 11.
        {"cmdNext", "Patch 1 of 5 found.", "12 | A | W/D | R | 2.4.1.01, 3.1.0.02, 3.5.1.01"},
        {"cmdNext", "Patch 2 of 5 found.", "12 | B | RELEASED |   | 2.4.1.01, 3.1.0.02, 3.5.1.01"},
        {"cmdNext", "Patch 3 of 5 found.", "55 | C |  |  | "},
        {"cmdLast", "Patch 5 of 5 found.", "77 | A | LIMITED | R | 3.7.0.02"},
        {"cmdPrevious", "Patch 4 of 5 found.", "55 | C |  |  | "},
        {"cmdPrevious", "Patch 3 of 5 found.",
         "12 | B | RELEASED |   | 2.4.1.01, 3.1.0.02, 3.5.1.01"},
        {"cmdLast", "Patch 5 of 5 found.", "77 | A | LIMITED | R | 3.7.0.02"},
        // The summary record has no patch number: no status, not the first current row's.
        {"cmdFirst", "Patch 0 of 5 found.", " |  |  |  | "},
    };
    // Each failure message carries the other expected value, so a mismatch shows which step
    // failed.
    for (const Step& s : steps) {
        oldButton(s.button)->click();
        EXPECT_EQ(oldCounter(), QString::fromLatin1(s.counter)) << s.button << " " << s.shown;
        EXPECT_EQ(shown(), QString::fromLatin1(s.shown)) << s.button << " " << s.counter;
    }
    // No busy indicator is left open after all these moves.
    EXPECT_EQ(dialogs.busyDepth(), 0);
}

// Choosing a level clears the displayed record and asks for a search. Nothing is looked up until
// Search Database is clicked.
TEST_F(OldWindow, SearchShowsTheFirstMatchWithItsStatus) {
    oldAction("mnu37002")->trigger();
    EXPECT_EQ(oldCounter(),
              QStringLiteral("Please click on \"Search Database\" to find Patches or \"Reset\" "
                             "to reset search parameters."));
    EXPECT_EQ(shown(), QStringLiteral(" |  |  |  | "));
    EXPECT_EQ(oldBox("txtDescription"), QStringLiteral("     "));
    EXPECT_EQ(oldBox("txt37002"), QString());
    EXPECT_TRUE(oldBox("txtSearch")
                    .startsWith(QStringLiteral(
                        "Search Parameters : Software = \"3 7 002\" Application = \"All\"\r\n"
                        "Status = \"All\"")));
    // Two rows hold a value under "3 7 002", so the counter reads 1 of 2 and the first match,
    // 12/A, is shown with its status from 123.
    oldButton("cmdSearchDatabase")->click();
    EXPECT_EQ(oldCounter(), QStringLiteral("Patch 1 of 2 found."));  // Y and L, not I
    EXPECT_EQ(shown(), QStringLiteral("12 | A | W/D | R | 2.4.1.01, 3.1.0.02, 3.5.1.01"));
    EXPECT_EQ(oldBox("txt37002"), QStringLiteral("Y"));
    EXPECT_EQ(navigationOf(old), QStringLiteral("NL--"));
    // The main window's filter and result are its own.
    EXPECT_TRUE(action("mnuSoftwareAll")->isChecked());
    EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 0 of 4 found."));
}

// Each case starts from Reset, applies a change, and searches unless it is the default case. It
// then goes to Last and back to First. Only the untouched default returns First to the summary
// record, at 0. Every changed case, even a level later undone by All, lands First on match 1.
TEST_F(OldWindow, FirstInAndOutOfTheDefaultState) {
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* first;
    };
    const std::vector<Case> cases = {
        {"default", [] {}, "Patch 0 of 5 found."},
        {"a level", [this] { oldAction("mnu21")->trigger(); }, "Patch 1 of 1 found."},
        {"a level, then All",
         [this] {
             oldAction("mnu21")->trigger();
             oldAction("mnuSoftwareAll")->trigger();
         },
         "Patch 1 of 5 found."},
        {"an application", [this] { oldAction("mnuDPNSS")->trigger(); }, "Patch 1 of 1 found."},
        {"a search string",
         [this] {
             dialogs.answerInput(QStringLiteral("old"));
             oldButton("cmdFind")->click();
         },
         "Patch 1 of 4 found."},
    };
    for (const Case& c : cases) {
        oldButton("cmdReset")->click();
        c.change();
        // c.what is a const char*, so it is compared through std::string; comparing the pointers
        // would test addresses, not text.
        if (c.what != std::string("default")) {
            oldButton("cmdSearchDatabase")->click();
        }
        // Straight to the handlers: with one match the buttons are off.
        old->cmdLast_Click();
        old->cmdFirst_Click();
        EXPECT_EQ(oldCounter(), QString::fromLatin1(c.first)) << c.what;
    }
}

// A level chosen and then undone by All still shows "All" in the search text and adds no level
// condition, since the search finds all 5. First still stops at 1, not at the summary's 0. Only
// Reset sets the level reference back to "All" and empties the search string.
TEST_F(OldWindow, LevelThenAllKeepsTheReferenceUntilReset) {
    oldAction("mnu31")->trigger();
    oldAction("mnuSoftwareAll")->trigger();
    EXPECT_TRUE(oldBox("txtSearch")
                    .startsWith(QStringLiteral(
                        "Search Parameters : Software = \"All\" Application = \"All\"")));
    oldButton("cmdSearchDatabase")->click();
    EXPECT_EQ(oldCounter(), QStringLiteral("Patch 1 of 5 found."));  // no level condition
    oldButton("cmdNext")->click();
    oldButton("cmdFirst")->click();
    EXPECT_EQ(oldCounter(), QStringLiteral("Patch 1 of 5 found."));
    oldButton("cmdReset")->click();
    EXPECT_EQ(old->filter().levelReference(), QStringLiteral("All"));
    EXPECT_EQ(old->filter().searchString(), QString());
}

// A Find string that matches nothing. The search then leaves the lookup boxes empty, beeps once,
// disables navigation and returns focus to Find.
TEST_F(OldWindow, NoMatchRunsNoLookup) {
    dialogs.answerInput(QStringLiteral("nothing like this"));
    oldButton("cmdFind")->click();
    EXPECT_EQ(dialogs.shown().back().title, QStringLiteral("Search"));
    oldButton("cmdSearchDatabase")->click();
    EXPECT_EQ(oldBox("txtDescription"), QStringLiteral("No records found"));
    EXPECT_EQ(oldCounter(), QStringLiteral("Patch 0 of 0 found."));
    EXPECT_EQ(dialogs.beeps(), 1);
    EXPECT_EQ(navigationOf(old), QStringLiteral("----"));
    EXPECT_EQ(old->focusWidget(), oldButton("cmdFind"));
    EXPECT_EQ(shown(), QStringLiteral(" |  |  |  | "));
}

// As in the main window: after a filter item or Find the focus is on Search Database, so
// Enter runs the search the counter asks for.
TEST_F(OldWindow, AfterEachFilterItemAndFindEnterSearches) {
    // The window must be active before focusWidget() and key clicks reflect real keyboard focus.
    old->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(old));
    // Every level and application item, then both All items, then nullptr, which marks the Find
    // case.
    std::vector<QAction*> items = old->mnuLevels;
    items.insert(items.end(), old->mnuApplications.begin(), old->mnuApplications.end());
    items.insert(items.end(), {old->mnuSoftwareAll, old->mnuApplicationAll, nullptr});
    for (QAction* item : items) {
        const QString name = item ? item->objectName() : QStringLiteral("Find");
        oldButton("cmdReset")->click();
        // Focus is first moved elsewhere, so the check below proves that the item itself moved
        // focus to Search Database.
        oldButton("cmdNext")->setFocus();
        if (item) {
            item->trigger();
        } else {
            oldButton("cmdFind")->click();
        }
        ASSERT_TRUE(oldCounter().startsWith(QStringLiteral("Please click on"))) << qPrintable(name);
        EXPECT_EQ(old->focusWidget(), oldButton("cmdSearchDatabase")) << qPrintable(name);
        // Return on the focused button runs the search, which replaces the "Please click on"
        // prompt with a "Patch " count.
        QTest::keyClick(old->focusWidget(), Qt::Key_Return);
        EXPECT_TRUE(oldCounter().startsWith(QStringLiteral("Patch "))) << qPrintable(name);
    }
    EXPECT_EQ(dialogs.shown().size(), 1u);  // Find's own box, once
}

// After a filter change, Display runs the search first. The DPNSS application matches only 77, and
// the busy indicator is closed again afterwards.
TEST_F(OldWindow, DisplayPatchListSearchesFirstAfterAFilterChange) {
    oldAction("mnuDPNSS")->trigger();
    oldAction("mnuDisplay")->trigger();
    EXPECT_EQ(oldCounter(), QStringLiteral("Patch 1 of 1 found."));
    EXPECT_EQ(dialogs.busyDepth(), 0);
}

// Latest Patches, the window's Exit button and its Exit menu item each close the window, and the
// main window stays visible each time. A window reopened after Latest Patches starts from the
// default filter, not the level chosen before.
TEST_F(OldWindow, LatestPatchesClosesItAndTheMenuOpensAFreshOne) {
    oldAction("mnu21")->trigger();
    oldButton("cmdSearchDatabase")->click();
    // Chosen again while open: the same window, unchanged.
    action("mnuOldPatches")->trigger();
    EXPECT_EQ(window->oldWendle(), old);
    EXPECT_EQ(oldCounter(), QStringLiteral("Patch 1 of 1 found."));

    oldAction("mnuLatestPatches")->trigger();
    closed();
    EXPECT_TRUE(window->isVisible());
    open();
    EXPECT_TRUE(oldAction("mnuSoftwareAll")->isChecked());
    EXPECT_FALSE(oldAction("mnu21")->isChecked());
    EXPECT_EQ(old->filter().levelReference(), QStringLiteral("All"));
    EXPECT_EQ(oldCounter(), QStringLiteral("Patch 0 of 5 found."));

    oldButton("cmdExit")->click();
    closed();
    open();
    oldAction("mnuExit")->trigger();
    closed();
    EXPECT_TRUE(window->isVisible());
}

// The old window may be deleted, leaving the QPointer null, or merely hidden; either outcome
// passes.
TEST_F(OldWindow, ExitOfTheMainWindowClosesIt) {
    QPointer<frmOldWendle> watched(old);
    action("mnuExit")->trigger();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(!watched || !watched->isVisible());
}

// The help window is looked up among the main window's children and must take the old window's
// geometry.
TEST_F(OldWindow, HelpOpensTheOldLevelsHelpOverIt) {
    oldAction("mnuHelp")->trigger();
    auto* help = window->findChild<frmOldHelp*>();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_EQ(help->geometry(), old->geometry());
    EXPECT_EQ(help->txtHelp->text(), oldHelpText());
}

namespace {

// Leaves the old table completely empty, without even a summary row.
class EmptyOldTable : public OldWindow {
protected:
    void fillOld(FixtureDb&) override {}
};

}  // namespace

// With no rows, the start-up Reset cannot reach a record and reports this once, without an icon.
// The search text then reads differently, as Software = "All" & "*". The moves that follow add no
// further message.
TEST_F(EmptyOldTable, ResetReportsTheFailedMove) {
    const auto shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("No current record."));
    EXPECT_EQ(shown[0].icon, Dialogs::Icon::None);
    EXPECT_EQ(oldBox("txtCount"), QStringLiteral("0"));
    EXPECT_EQ(oldBox("txtSearch"),
              QStringLiteral("Search Parameters : Software = \"All\" & \"*\""));
    EXPECT_EQ(navigationOf(old), QStringLiteral("NL--"));
    EXPECT_EQ(dialogs.busyDepth(), 0);
    // Steps on the empty result move nothing and fail nothing.
    oldButton("cmdNext")->click();
    oldButton("cmdLast")->click();
    oldButton("cmdFirst")->click();
    EXPECT_EQ(dialogs.messages().size(), 1u);
}

// Uses the plain WindowTest fixture, so no old window is opened at setup. The database file is
// renamed after the main window already holds its handle.
TEST_F(WindowTest, OldWindowThatCannotOpenTheDatabaseIsNeverShown) {
    // The main window keeps its handle; the old window's own open finds no file.
    ASSERT_TRUE(QFile::rename(fx.path(), fx.path() + QStringLiteral(".moved")));
    action("mnuOldPatches")->trigger();
    EXPECT_EQ(window->oldWendle(), nullptr);
    const auto shown = dialogs.messages();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back().title, QStringLiteral("ERROR"));
    EXPECT_EQ(shown.back().icon, Dialogs::Icon::Exclamation);
    EXPECT_TRUE(shown.back().text.startsWith(QStringLiteral("ERROR #14: ")))
        << shown.back().text.toStdString();
    EXPECT_TRUE(window->isVisible());
    // Checks every top-level widget, so a hidden or stray frmOldWendle cannot slip past the null
    // check above.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(w->isVisible() && w->objectName() == QStringLiteral("frmOldWendle"));
    }
}
