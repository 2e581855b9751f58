// Enter presses the focused button or the default button First; it must never end the program
// because a handler disabled the button the focus was on.
#include "database/Schema.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

// Four rows: the first has only a description and an application, then 101, 102 and 103. Last
// therefore shows "Patch 4 of 4" and First shows "Patch 0 of 4" with the first row's description.
class EnterKey : public WindowTest {
protected:
    void fill(FixtureDb& db) override {
        db.addPatch({{field::Description, QStringLiteral("Data obtained from full.out dated x")},
                     {field::Application, QStringLiteral("The updated access database")}});
        db.addPatch(patchRow("101", "Routing fault"));
        // The apostrophe in 102's description lets a Find for "it's" match exactly one row.
        db.addPatch(patchRow("102", "it's a quote", {{field::Status, "W/D"}}));
        db.addPatch(patchRow("103", "Queue"));
    }
    void SetUp() override {
        WindowTest::SetUp();
        // Key clicks must reach the focused widget, so the window has to be active first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    // Where the user's hands are: the key goes to whatever has the focus.
    void pressEnter(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Falls back to the window itself when nothing has the focus.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window.get(), Qt::Key_Return, modifiers);
    }
    void focusOn(const char* name) {
        child<QWidget>(name)->setFocus();
        // Asserting the focus took keeps Enter from landing on some other widget.
        ASSERT_EQ(focused(), QString::fromLatin1(name));
    }
    QString counter() const { return box("txtcounter"); }
};

}  // namespace

TEST_F(EnterKey, AfterASearchFindsOnePatch) {
    dialogs.answerInput(QStringLiteral("it's"));
    button("cmdFind")->click();
    focusOn("cmdSearchDatabase");
    pressEnter();
    ASSERT_EQ(counter(), QStringLiteral("Patch 1 of 1 found."));
    // With every navigation button off, First cannot be the default, so the focus moves to Find.
    ASSERT_EQ(navigation(), QStringLiteral("----"));
    EXPECT_EQ(focused(), QStringLiteral("cmdFind"));  // First is off
    // Nothing is queued, so Find's box is cancelled; Enter must not close the window.
    pressEnter();                                     // Find's input box; the script cancels it
    EXPECT_TRUE(window->isVisible());
}

// Every filter item that asks for Search Database, from wherever the focus was: Enter then
// searches, and Find's input box never comes up.
TEST_F(EnterKey, AfterEachFilterItemEnterSearches) {
    // Gathers every filter item: each level, application and status, plus the three All items and
    // Recommended.
    std::vector<QAction*> items = window->mnuLevels;
    items.insert(items.end(), window->mnuApplications.begin(), window->mnuApplications.end());
    items.insert(items.end(), window->mnuStatuses.begin(), window->mnuStatuses.end());
    items.insert(items.end(), {window->mnuSoftwareAll, window->mnuApplicationAll,
                               window->mnuStatusAll, window->mnuRecommended});
    // The starting focus rotates by index modulo 4, so every start is tried across the items.
    const std::array<const char*, 4> startingFocus{"cmdFind", "cmdNext", "cmdExit", "txtcounter"};
    for (size_t i = 0; i < items.size(); ++i) {
        const QString item = items[i]->objectName();
        // Reset then Next puts each item's run in the same browsing state.
        button("cmdReset")->click();
        button("cmdNext")->click();
        focusOn(startingFocus[i % startingFocus.size()]);
        items[i]->trigger();
        ASSERT_TRUE(counter().startsWith(QStringLiteral("Please click on"))) << qPrintable(item);
        EXPECT_EQ(focused(), QStringLiteral("cmdSearchDatabase")) << qPrintable(item);
        pressEnter();
        EXPECT_TRUE(counter().startsWith(QStringLiteral("Patch "))) << qPrintable(item);
        EXPECT_TRUE(window->isVisible()) << qPrintable(item);
    }
    // No dialog at all means Enter searched every time and never reached Find.
    EXPECT_TRUE(dialogs.shown().empty());
}

TEST_F(EnterKey, AfterFindEnterSearchesWhetherAnsweredOrCancelled) {
    struct Case {
        const char* answer;  // null: Cancel
        const char* counter;
    };
    // Whether Find is answered or cancelled, the focus goes to Search Database and Enter runs it.
    // Cancel gives "1 of 3".
    for (const Case& c :
         {Case{"it's", "Patch 1 of 1 found."}, Case{nullptr, "Patch 1 of 3 found."}}) {
        focusOn("cmdReset");
        if (c.answer) {
            dialogs.answerInput(QString::fromLatin1(c.answer));
        }
        button("cmdFind")->click();
        EXPECT_EQ(focused(), QStringLiteral("cmdSearchDatabase"));
        pressEnter();
        EXPECT_EQ(counter(), QString::fromLatin1(c.counter));
        // Find's own box is the only dialog of each pass.
        EXPECT_EQ(dialogs.shown().size(), 1u) << "Find's box came up again";
        dialogs.clear();
    }
}

TEST_F(EnterKey, AfterLastEnterPressesFirst) {
    focusOn("cmdLast");
    pressEnter();
    ASSERT_EQ(counter(), QStringLiteral("Patch 4 of 4 found."));
    EXPECT_EQ(focused(), QStringLiteral("cmdFirst"));
    pressEnter();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(counter(), QStringLiteral("Patch 0 of 4 found."));
}

TEST_F(EnterKey, AfterLastByItsAccessKeyEnterPressesFirst) {
    focusOn("cmdFind");
    // Alt+L is Last's access key. QTRY_COMPARE waits while the shortcut goes through the event
    // loop.
    QTest::keyClick(window.get(), Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(counter(), QStringLiteral("Patch 4 of 4 found."));
    EXPECT_EQ(focused(), QStringLiteral("cmdFirst"));
    pressEnter();
    EXPECT_EQ(counter(), QStringLiteral("Patch 0 of 4 found."));
    EXPECT_TRUE(dialogs.shown().empty());  // Find's input box never came up
}

TEST_F(EnterKey, AfterFirstEnterDoesNotRunLast) {
    button("cmdNext")->click();
    button("cmdNext")->click();
    focusOn("cmdFirst");
    pressEnter();
    ASSERT_EQ(counter(), QStringLiteral("Patch 0 of 4 found."));
    // After First the focus moves to Find, so the next Enter runs Find, whose box the script
    // cancels.
    EXPECT_EQ(focused(), QStringLiteral("cmdFind"));
    pressEnter();
    EXPECT_NE(counter(), QStringLiteral("Patch 4 of 4 found."));
    EXPECT_EQ(box("txtPatch"), QString());  // Find cleared the display; Last never ran
}

TEST_F(EnterKey, PressesExitOnlyWhereTheUserPutTheFocus) {
    focusOn("cmdExit");
    // Next leaves Exit enabled, so the focus the user gave it stays, and Enter closes the window.
    button("cmdNext")->click();  // Exit stays enabled and keeps the focus
    EXPECT_EQ(focused(), QStringLiteral("cmdExit"));
    pressEnter();
    EXPECT_FALSE(window->isVisible());
}

TEST_F(EnterKey, InTheCounterBoxEnterPressesFirstAndCtrlEnterBreaksTheLine) {
    button("cmdNext")->click();
    button("cmdNext")->click();
    focusOn("txtcounter");
    // Text typed into the counter must not stop Enter from pressing First.
    QTest::keyClicks(child<QWidget>("txtcounter"), QStringLiteral("note"));
    pressEnter();
    EXPECT_EQ(counter(), QStringLiteral("Patch 0 of 4 found."));
    EXPECT_EQ(box("txtDescription"), QStringLiteral("Data obtained from full.out dated x"));

    focusOn("txtcounter");
    child<TextBox>("txtcounter")->moveCursor(QTextCursor::End);
    // Ctrl+Enter inserts a CRLF line break in the counter instead of pressing a button.
    pressEnter(Qt::ControlModifier);
    QTest::keyClicks(child<QWidget>("txtcounter"), QStringLiteral("more"));
    EXPECT_EQ(counter(), QStringLiteral("Patch 0 of 4 found.\r\nmore"));
    EXPECT_EQ(navigation(), QStringLiteral("NL--"));  // First was not pressed again
}
