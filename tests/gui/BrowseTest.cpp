/*
 * Drives the main browse window through its menus and buttons over a small fixture table. It
 * checks the counter line, the shown fields, which stepping buttons are enabled, focus, beeps and
 * message boxes. Each test body begins after the window has opened over the rows that fill adds;
 * EmptyTable adds none. Filters are set by triggering menu actions. A search runs only when
 * cmdSearchDatabase is clicked or when the list display asks for one, and Next, Previous, First
 * and Last then walk Data1. Answers for input boxes are queued on dialogs before the button that
 * asks for them is clicked.
 */
#include "database/DataSource.h"
#include "database/Schema.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::test;

namespace {

// The counter shows this after a filter change until the next search, and after a Find is
// cancelled.
const QString kPrompt = QStringLiteral(
    "Please click on \"Search Database\" to find Patches or \"Reset\" to reset search parameters.");

class Browse : public WindowTest {
protected:
    // Six rows in all, which is the total txtCount shows, while default searches find five. Only
    // 101, 102 and 103 have a value under the "3 2 201" level.
    void fill(FixtureDb& db) override {
        db.addPatch({{field::Description, QStringLiteral("Data obtained from full.out dated x")},
                     {field::Application, QStringLiteral("The updated access database")}});
        db.addPatch(patchRow(
            "101", "Routing fault",
            {{field::Recommended, "R"}, {field::Application, "DPNSS routing"}, {"3 2 201", "Y"}}));
        db.addPatch(patchRow("102", "it's a quote", {{field::Status, "W/D"}, {"3 2 201", "I"}}));
        db.addPatch(patchRow("103", "ACD queue", {{field::Status, "STALLED"}, {"3 2 201", "L"}}));
        db.addPatch(patchRow("104", "Console lamp", {{field::Status, "s/c"}}));
        db.addPatch(patchRow("105", "Lamp two", {{field::Status, "RELEASED"}}));
        db.addLoadpatch("101", "1", "6.3.3.04");
        db.addLoadpatch("101", "1", "2.4.1.01");
        db.addLoadpatch("101", "1", "3.5.1.01");
        db.addLoadpatch("101", "2", "6.4.0.01");
        db.addLoadpatch("102", "1", "3.1.0.02");
    }
    void search() { button("cmdSearchDatabase")->click(); }
    QString counter() const { return box("txtcounter"); }
};

}  // namespace

// A status tick only rewrites the search text and leaves the window waiting for a search; the
// count comes from the search that follows.
TEST_F(Browse, StatusTicksAndTheirText) {
    action("mnuReleased")->trigger();
    action("mnuWithdrawn")->trigger();
    EXPECT_TRUE(box("txtSearch").contains(QStringLiteral("Status = \"RELEASED, W/D\"")));
    EXPECT_FALSE(action("mnuStatusAll")->isChecked());
    EXPECT_EQ(counter(), kPrompt);
    EXPECT_EQ(box("txtCount"), QStringLiteral("6"));  // the total is left alone
    EXPECT_EQ(navigation(), QStringLiteral("----"));
    EXPECT_EQ(box("txtDescription"), QStringLiteral("     "));
    EXPECT_EQ(box("txtApplication"), QStringLiteral("     "));
    EXPECT_EQ(box("txtPatch"), QString());
    search();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 3 found."));  // 101, 102, 105

    // Unticking both brings "All" back.
    action("mnuReleased")->trigger();
    action("mnuWithdrawn")->trigger();
    EXPECT_TRUE(action("mnuStatusAll")->isChecked());
    EXPECT_TRUE(box("txtSearch").contains(QStringLiteral("Status = \"All\"")));

    // "All" after several items unticks all ten.
    action("mnuNotReleased")->trigger();
    action("mnuObsolete")->trigger();
    action("mnuStatusAll")->trigger();
    for (const char* name : {"mnuNotReleased", "mnuObsolete"}) {
        EXPECT_FALSE(action(name)->isChecked()) << name;
    }
    // Ticking one item after All gives the search text that single status.
    action("mnuStalled")->trigger();
    EXPECT_TRUE(box("txtSearch").contains(QStringLiteral("Status = \"STALLED\"")));
}

// The counts here are out of 101, 102 and 103, the only patches with a value under 3 2 201.
TEST_F(Browse, IncorporatedCountsOnlyWithALevel) {
    action("mnu32201")->trigger();
    EXPECT_TRUE(box("txtSearch")
                    .startsWith(QStringLiteral(
                        "Search Parameters : Software = \"3 2 201\" Application = \"All\"")));
    action("mnuIncorporated")->trigger();  // off
    EXPECT_FALSE(action("mnuIncorporated")->isChecked());
    search();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 2 found."));  // 101 (Y), 103 (L)
    action("mnuIncorporated")->trigger();  // on again: no prompt, the next search counts "I"
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 2 found."));
    search();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 3 found."));

    // With the level "All" the Incorporated tick changes nothing.
    action("mnuSoftwareAll")->trigger();
    action("mnuIncorporated")->trigger();
    search();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 5 found."));
}

// Choosing a level and then All does not count as the default filter, so First after a search
// gives position 1. After Reset the same steps give position 0, as with the untouched filter, and
// the count returns to all six rows.
TEST_F(Browse, LevelThenAllLeavesTheDefaultStateUntilReset) {
    action("mnu63")->trigger();
    action("mnuSoftwareAll")->trigger();
    search();
    button("cmdNext")->click();
    button("cmdFirst")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 5 found."));
    button("cmdReset")->click();
    button("cmdNext")->click();
    button("cmdFirst")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 0 of 6 found."));
}

// With the filter untouched, First leaves the counter at position 0 while the first patch, 101, is
// shown and Next and Last stay enabled.
TEST_F(Browse, FirstAfterASearchWithTheDefaultFilter) {
    search();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 5 found."));
    button("cmdNext")->click();
    button("cmdFirst")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 0 of 5 found."));
    EXPECT_EQ(box("txtPatch"), QStringLiteral("101"));
    EXPECT_EQ(navigation(), QStringLiteral("NL--"));
}

// busyDepth 0 means the search's busy state was ended even though nothing was found.
TEST_F(Browse, NoMatch) {
    dialogs.answerInput(QStringLiteral("nothing like this"));
    button("cmdFind")->click();
    search();
    EXPECT_EQ(box("txtDescription"), QStringLiteral("No records found"));
    EXPECT_EQ(counter(), QStringLiteral("Patch 0 of 0 found."));
    EXPECT_EQ(dialogs.beeps(), 1);
    EXPECT_EQ(navigation(), QStringLiteral("----"));
    EXPECT_EQ(focused(), QStringLiteral("cmdFind"));
    EXPECT_EQ(dialogs.busyDepth(), 0);
}

// The quote in "it's" is matched as plain text, and 102 is the only match. A single match leaves
// nothing to step to, so every stepping button is off.
TEST_F(Browse, OneMatchDisablesEveryButton) {
    dialogs.answerInput(QStringLiteral("it's"));  // a quote is part of the text
    button("cmdFind")->click();
    EXPECT_TRUE(box("txtSearch").endsWith(QStringLiteral("\r\nSearch String = \"it's\"")));
    search();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 1 found."));
    EXPECT_EQ(box("txtPatch"), QStringLiteral("102"));
    EXPECT_EQ(navigation(), QStringLiteral("----"));
    // Old levels' Loadpatch issues are left out, so nothing shows.
    EXPECT_EQ(box("txtLoadpatch"), QString());
}

// 'a' occurs in the descriptions of 101, 102 and 105, and the two status ticks keep exactly these
// three. Focus goes to Next on the first row and to Previous on the last.
TEST_F(Browse, ThreeMatchesSteppedToTheEnd) {
    dialogs.answerInput(QStringLiteral("a"));
    button("cmdFind")->click();
    action("mnuReleased")->trigger();
    action("mnuWithdrawn")->trigger();
    search();
    ASSERT_EQ(counter(), QStringLiteral("Patch 1 of 3 found."));
    EXPECT_EQ(navigation(), QStringLiteral("NL--"));
    EXPECT_EQ(focused(), QStringLiteral("cmdNext"));
    EXPECT_EQ(box("txtLoadpatch"), QStringLiteral("3.5.1.01, 6.3.3.04"));
    button("cmdNext")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 2 of 3 found."));
    EXPECT_EQ(navigation(), QStringLiteral("NLPF"));
    button("cmdNext")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 3 of 3 found."));
    EXPECT_EQ(box("txtPatch"), QStringLiteral("105"));
    EXPECT_EQ(navigation(), QStringLiteral("--PF"));
    EXPECT_EQ(focused(), QStringLiteral("cmdPrevious"));
    EXPECT_EQ(box("txtLoadpatch"), QString());
    button("cmdPrevious")->click();
    button("cmdPrevious")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 3 found."));
    EXPECT_EQ(box("txtPatch"), QStringLiteral("101"));
    EXPECT_EQ(navigation(), QStringLiteral("NL--"));
    button("cmdLast")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 3 of 3 found."));
    EXPECT_EQ(navigation(), QStringLiteral("--PF"));
    button("cmdFirst")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 3 found."));
}

// With no search, the result after Reset holds all six rows. Next from there counts 1 and shows
// 101, and Last reaches 6 of 6 on 105.
TEST_F(Browse, AfterResetNextCountsFromZero) {
    button("cmdNext")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 6 found."));
    EXPECT_EQ(box("txtPatch"), QStringLiteral("101"));
    button("cmdLast")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 6 of 6 found."));
    EXPECT_EQ(box("txtPatch"), QStringLiteral("105"));
}

// No row is current when Previous is pressed. The window reports being at the start, beeps once,
// turns off Previous and First, and focuses Next.
TEST_F(Browse, PreviousWithNoCurrentRow) {
    search();
    button("cmdNext")->click();
    // Another window sharing the cursor ran it past the end.
    window->Data1->moveLast();
    window->Data1->moveNext();
    ASSERT_EQ(box("txtDescription"), QString());
    button("cmdPrevious")->click();
    EXPECT_EQ(box("txtDescription"), QStringLiteral("You are at the start of the records."));
    EXPECT_EQ(dialogs.beeps(), 1);
    EXPECT_FALSE(button("cmdPrevious")->isEnabled());
    EXPECT_FALSE(button("cmdFirst")->isEnabled());
    EXPECT_EQ(focused(), QStringLiteral("cmdNext"));
}

// A search string of one blank still counts as the default filter for First, like no string at
// all, so Next then First gives position 0 of five.
TEST_F(Browse, OneBlankSearchStringIsStillDefaultForFirst) {
    dialogs.answerInput(QStringLiteral(" "));
    button("cmdFind")->click();
    search();
    // Every searched text holds a blank somewhere but 101's? "DPNSS routing" has one too.
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 5 found."));
    button("cmdNext")->click();
    button("cmdFirst")->click();
    EXPECT_EQ(counter(), QStringLiteral("Patch 0 of 5 found."));
}

// An answer made only of one to three '#' or '*' is stored as its word, both in the filter and in
// the search text. A padded or mixed answer is stored as typed.
TEST_F(Browse, FindTokensAndCancel) {
    struct Case {
        QString answer;
        QString stored;
    };
    for (const Case& c :
         {Case{"#", "Hash"}, Case{"***", "StarStarStar"}, Case{" # ", " # "}, Case{"a#b", "a#b"}}) {
        dialogs.answerInput(c.answer);
        button("cmdFind")->click();
        EXPECT_EQ(window->filter().searchString(), c.stored) << c.answer.toStdString();
        EXPECT_TRUE(
            box("txtSearch").endsWith(QStringLiteral("Search String = \"") + c.stored + "\""));
    }
    // The last input box shown carries the Search title, no default text and this fixed prompt,
    // checked word for word.
    const auto& input = dialogs.shown().back();
    EXPECT_EQ(input.title, QStringLiteral("Search"));
    EXPECT_EQ(input.defaultText, QString());
    EXPECT_EQ(input.text,
              QStringLiteral("Please enter the string you want to search for.\r\n\r\n"
                             "* and # have special meanings in an Access querie.\r\n"
                             "#, ##, ###, *, ** and *** on there own are catered for.\r\n"
                             "Use of these mid string should be advoided. "));
    // Cancelling clears the stored string, drops the Search String line and puts the prompt back
    // in the counter.
    button("cmdFind")->click();  // no answer queued: Cancel
    EXPECT_EQ(window->filter().searchString(), QString());
    EXPECT_FALSE(box("txtSearch").contains(QStringLiteral("Search String")));
    EXPECT_EQ(counter(), kPrompt);
}

// Find does not run the query, so Data1 still counts all six rows afterwards, though the enabled
// buttons change.
TEST_F(Browse, FindKeepsTheResultAndPreviousFirstStates) {
    button("cmdNext")->click();
    ASSERT_EQ(navigation(), QStringLiteral("NLPF"));
    dialogs.answerInput(QStringLiteral("lamp"));
    button("cmdFind")->click();
    EXPECT_EQ(navigation(), QStringLiteral("--PF"));
    EXPECT_EQ(window->Data1->recordCount(), 6);
}

// Display searches first only when the filter changed since the last search. With Released ticked
// it finds 101 and 105. The second Display, after Next, keeps position 2 because no search ran.
TEST_F(Browse, DisplayPatchListSearchesFirstOnlyAfterAFilterChange) {
    action("mnuReleased")->trigger();
    action("mnuDisplay")->trigger();
    EXPECT_EQ(counter(), QStringLiteral("Patch 1 of 2 found."));
    // The list walked this window's cursor; closing it puts the cursor back on the first row.
    ASSERT_NE(shownWindow("frmPatchList"), nullptr);
    shownWindow("frmPatchList")->close();
    button("cmdNext")->click();
    action("mnuDisplay")->trigger();
    EXPECT_EQ(counter(), QStringLiteral("Patch 2 of 2 found."));  // no second search
}

// The load list is rebuilt on each step: 101 shows its two loads, and the next row shows none.
TEST_F(Browse, LoadpatchFollowsTheShownIssue) {
    button("cmdNext")->click();
    EXPECT_EQ(box("txtLoadpatch"), QStringLiteral("3.5.1.01, 6.3.3.04"));
    button("cmdNext")->click();
    EXPECT_EQ(box("txtLoadpatch"), QString());
}

namespace {

// No fill override, so the window opens over a table with no rows.
class EmptyTable : public WindowTest {};

}  // namespace

// Reset over no rows shows one box with empty text under the title Wendle. The count stays 0, the
// search text is the default one, and the busy state is ended.
TEST_F(EmptyTable, ResetFailsWithAnEmptyMessage) {
    const auto shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QString());
    EXPECT_EQ(shown[0].title, QStringLiteral("Wendle"));
    EXPECT_EQ(box("txtCount"), QStringLiteral("0"));
    EXPECT_EQ(box("txtSearch"), QStringLiteral("Search Parameters : Software = \"All\" & \"*\""));
    EXPECT_EQ(dialogs.busyDepth(), 0);
    // Buttons pressed on the empty result move nothing and fail nothing.
    button("cmdLast")->click();
    button("cmdNext")->click();
    EXPECT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(navigation(), QStringLiteral("----"));
}

// Return in the patch box acts as First. After two Next steps it goes back to 101 at position 0,
// as First does with the default filter.
TEST_F(Browse, EnterPressesFirst) {
    search();
    button("cmdNext")->click();
    button("cmdNext")->click();
    child<QWidget>("txtPatch")->setFocus();
    QTest::keyClick(child<QWidget>("txtPatch"), Qt::Key_Return);
    EXPECT_EQ(box("txtPatch"), QStringLiteral("101"));
    EXPECT_EQ(counter(), QStringLiteral("Patch 0 of 5 found."));
}
