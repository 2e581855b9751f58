/*
 * Tests the list window that the old-patches window opens: its menus and captions, paging 35 rows
 * at a time, the status each row gets from the current patches, saving the list to files, and what
 * closing either window does. The fixture stores a summary row and three current patches with
 * statuses in the patch table. The old table gets its own summary row and three groups told apart
 * by application. SetUp opens the old window and waits for it. Each test then picks a group from
 * the old window's menu, displays the list, and reads its columns back line by line.
 */
#include <QLabel>
#include <QMenuBar>

#include "database/DataSource.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "old/gui/frmOldPatchList.h"
#include "old/gui/frmOldWendle.h"
#include "platform/TextFile.h"
#include "support/ScratchHome.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::old;
using namespace wendle::test;

namespace {

// The old patches window over three groups of old patches, told apart by application:
// 80 LCR patches 3001… (ticked at level 3.1), three DASS rows 101, 101, 102, and three ACD
// patches whose statuses come from FULL OUT by containment.
class OldPatchList : public WindowTest {
protected:
    void fill(FixtureDb& db) override {
        Transaction tx(db.db().db());
        db.addPatch({{field::Description, QStringLiteral("Data obtained from full.out dated x")},
                     {field::Application, QStringLiteral("The updated access database")}});
        // Current patches 123 (issue 11, W/D), 77 (LIMITED) and 1011 (STALLED) are what the old
        // rows' statuses are looked up in.
        db.addPatch(patchRow("123", "Current 123", {{field::Issue, "11"}, {field::Status, "W/D"}}));
        db.addPatch(patchRow("77", "Current 77", {{field::Status, "LIMITED"}}));
        db.addPatch(patchRow("1011", "Current 1011", {{field::Status, "STALLED"}}));
        addOld(db, {{field::Description, QStringLiteral("Data obtained from old.out dated x")},
                    {field::Application, QStringLiteral("The updated access database")}});
        for (int i = 1; i <= 80; ++i) {
            // Odd numbers are ticked Y and even ones L at level 3.1, so 3001 shows Y, 3002 shows
            // L, and 3036, the first row of page two, shows L.
            addOld(db, QString::number(3000 + i), "B", "LCR", QStringLiteral("Fault %1").arg(i),
                   {{"3 1", i % 2 ? "Y" : "L"}});
        }
        // 101 appears twice so the list and its files can be checked for keeping repeats.
        for (const char* number : {"101", "101", "102"}) {
            addOld(db, QString::fromLatin1(number), "A", "DASS", QStringLiteral("Repeat"));
        }
        for (const char* number : {"12", "55", "77"}) {
            addOld(db, QString::fromLatin1(number), "A", "ACD", QStringLiteral("Looked up"));
        }
        tx.commit();
    }
    static void addOld(FixtureDb& db, const FixtureDb::Row& row) { db.add(table::OldFullOut, row); }
    static void addOld(FixtureDb& db, const QString& number, const char* patchClass,
                       const char* application, const QString& description,
                       const FixtureDb::Row& extra = {}) {
        // Every old row gets issue 1; the extra cells, such as a level tick, are added to it
        // before it is stored.
        FixtureDb::Row row{{field::PatchNumber, number},
                           {field::Issue, QStringLiteral("1")},
                           {field::Class, QString::fromLatin1(patchClass)},
                           {field::Description, description},
                           {field::Application, QString::fromLatin1(application)}};
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            row.insert(it.key(), it.value());
        }
        addOld(db, row);
    }

    void SetUp() override {
        WindowTest::SetUp();
        // Stops if the base fixture failed fatally, since there is then no main window to use.
        if (HasFatalFailure()) {
            return;
        }
        action("mnuOldPatches")->trigger();
        old = qobject_cast<frmOldWendle*>(window->oldWendle());
        ASSERT_NE(old, nullptr);
        // Each test starts with the old window open and its Timer1 stopped.
        ASSERT_TRUE(waitFor([this] { return !old->Timer1->isActive(); }));
    }

    QAction* oldAction(const char* name) const { return childOf<QAction>(old, name); }
    QString oldBox(const char* name) const { return boxOf(old, name); }
    // The list is looked up among the shown windows on each call, so this returns null once the
    // list has closed.
    frmOldPatchList* list() const { return shownWindow<frmOldPatchList>("frmOldPatchList"); }
    QString column(const char* name) const { return boxOf(list(), name); }
    QStringList lines(const char* name) const { return linesOf(list(), name); }
    QAction* listAction(const char* name) const { return childOf<QAction>(list(), name); }
    // Chooses one group in the old window and opens the list over it from the menu.
    void display(const char* application) {
        oldAction(application)->trigger();
        oldAction("mnuDisplay")->trigger();
        ASSERT_NE(list(), nullptr);
    }

    // Files written by the save items go under paths taken from home.
    ScratchHome home;
    frmOldWendle* old = nullptr;
};

TEST_F(OldPatchList, OpenedFromTheOldWindowsMenuAfterASearch) {
    oldAction("mnu31")->trigger();
    oldAction("mnuDisplay")->trigger();
    // After Display, the old window stands on patch 1 of the 80 found, and no busy state is left
    // open.
    EXPECT_EQ(boxOf(old, "txtcounter"), QStringLiteral("Patch 1 of 80 found."));
    EXPECT_EQ(dialogs.busyDepth(), 0);
    frmOldPatchList* w = list();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(shownWindow("frmPatchList"), nullptr);  // not the main window's list
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Patch List"));
    // The list takes the old window's geometry, a cyan background and no maximize button.
    EXPECT_EQ(w->geometry(), old->geometry());
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0, 255, 255));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    QStringList bar;
    for (QAction* a : w->menuBar()->actions()) {
        bar << a->text();
    }
    EXPECT_EQ(bar, (QStringList{"&File", "&Save", "&More"}));
    QStringList save;
    for (QAction* a : w->mnuSave->actions()) {
        save << a->objectName() + QLatin1Char(' ') + a->text();
    }
    EXPECT_EQ(save, (QStringList{"mnuPatchList &Patch list to file",
                                 "mnuLPAT &LPAT and Patch list to File"}));
    EXPECT_EQ(w->lblStatus->text(), QStringLiteral("Status"));
    EXPECT_EQ(w->lblDescription->text(),
              QStringLiteral("Description  (Limited to a maximum of 100 characters)."));
    // The software column's caption is the chosen level, and each cell has five spaces before the
    // tick.
    EXPECT_EQ(w->lblSoftware->text(), QStringLiteral("3.1"));
    const QStringList software = lines("txtSoftware");
    ASSERT_EQ(software.size(), 35);
    EXPECT_EQ(software.at(0), QStringLiteral("     Y"));
    EXPECT_EQ(software.at(1), QStringLiteral("     L"));
    // More shows the next page, and the level caption stays the same.
    listAction("mnuMore")->trigger();
    EXPECT_EQ(lines("txtSoftware").at(0), QStringLiteral("     L"));  // 3036
    EXPECT_EQ(w->lblSoftware->text(), QStringLiteral("3.1"));

    // Display again, even after a filter change: the same list, unchanged.
    const QString page = column("txtPatch");
    // Choosing another group and pressing Display brings back the open list with its current page,
    // not a new search.
    oldAction("mnuDASS")->trigger();
    oldAction("mnuDisplay")->trigger();
    EXPECT_EQ(list(), w);
    EXPECT_EQ(column("txtPatch"), page);
}

TEST_F(OldPatchList, PagesFollowOnWithoutRepeatingARow) {
    struct Page {
        int first;
        int last;
        QString note;
    };
    // Page one's note differs from page two's, and the last, partial page has none.
    const std::vector<Page> pages = {
        {1, 35,
         QStringLiteral("Only first 35 patches listed press more for next page of patches.")},
        {36, 70, QStringLiteral("35 patches listed press more for next page of patches.")},
        {71, 80, {}},
    };
    display("mnuLCR");
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) {
            listAction("mnuMore")->trigger();
        }
        QStringList patches;
        QStringList descriptions;
        for (int i = pages[p].first; i <= pages[p].last; ++i) {
            patches << QString::number(3000 + i);
            descriptions << QStringLiteral("Fault %1").arg(i);
        }
        // A page's description column is its rows joined by CRLF, then a blank line and the note
        // when there is one. Page three is "Fault 71" to "Fault 80" alone.
        QString description = descriptions.join(QStringLiteral("\r\n"));
        if (!pages[p].note.isEmpty()) {
            description += QStringLiteral("\r\n\r\n") + pages[p].note;
        }
        EXPECT_EQ(lines("txtPatch"), patches) << "page " << p;
        EXPECT_EQ(column("txtDescription"), description) << "page " << p;
        // Class and status cells are indented by two spaces; LCR numbers match no current patch,
        // so their status is blank.
        EXPECT_EQ(lines("txtClass"), QStringList(patches.size(), QStringLiteral("  B")));
        EXPECT_EQ(lines("txtStatus"), QStringList(patches.size(), QStringLiteral("  ")));
        EXPECT_EQ(column("txtSoftware"), QString());  // the level "All"
        EXPECT_EQ(dialogs.busyDepth(), 0);
    }
    // A More after the last page leaves every column empty.
    listAction("mnuMore")->trigger();
    for (const char* name :
         {"txtPatch", "txtIssue", "txtClass", "txtStatus", "txtSoftware", "txtDescription"}) {
        EXPECT_EQ(column(name), QString()) << name;
    }
}

TEST_F(OldPatchList, EachRowsStatusComesFromTheLookup) {
    display("mnuACD");
    // 12 of issue 1 is contained in 123 of issue 11; 55 has no current counterpart.
    EXPECT_EQ(lines("txtPatch"), (QStringList{"12", "55", "77"}));
    // 77 takes LIMITED from current patch 77.
    EXPECT_EQ(lines("txtStatus"), (QStringList{"  W/D", "  ", "  LIMITED"}));
    EXPECT_EQ(lines("txtIssue"), (QStringList{"  1", "  1", "  1"}));
    EXPECT_EQ(column("txtDescription"), QStringLiteral("Looked up\r\nLooked up\r\nLooked up"));

    // Closing leaves the old window on its first row with that row's status, not the last.
    list()->close();
    EXPECT_EQ(oldBox("txtPatch"), QStringLiteral("12"));
    EXPECT_EQ(oldBox("txtStatus"), QStringLiteral("W/D"));
    EXPECT_EQ(oldBox("txtcounter"), QStringLiteral("Patch 1 of 3 found."));
    // The list window goes away some time after close, not at once, hence the wait.
    ASSERT_TRUE(waitFor([this] { return list() == nullptr; }));
}

TEST_F(OldPatchList, RepeatsStayInTheListFiles) {
    struct Case {
        const char* item;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"mnuPatchList", "101\r\n101\r\n102\r\n"},
        {"mnuLPAT", "LPAT 101\r\nLPAT 101\r\nLPAT 102\r\n"},
    };
    display("mnuDASS");
    EXPECT_EQ(lines("txtPatch"), (QStringList{"101", "101", "102"}));
    for (const Case& c : cases) {
        const QString path = home.path(QString::fromLatin1(c.item) + QStringLiteral(".txt"));
        // The path is queued as the answer to the location prompt. Earlier dialogs are cleared so
        // that only this save's two are counted: the prompt and the saved notice.
        dialogs.answerInput(path);
        dialogs.clear();
        listAction(c.item)->trigger();
        ASSERT_EQ(dialogs.shown().size(), 2u) << c.item;
        EXPECT_EQ(dialogs.shown().at(0).title, QStringLiteral("Location of patch list file"));
        EXPECT_EQ(dialogs.shown().at(1).text, QStringLiteral("File saved as ") + path);
        // Each line ends in CRLF and the repeated 101 is written twice; the LPAT item puts "LPAT "
        // before each number.
        EXPECT_EQ(readFileBytes(path), c.bytes) << c.item;
        EXPECT_EQ(column("txtDescription"), QStringLiteral("Press more to view Patch list."));
        // Back on the first row, with its status looked up again.
        EXPECT_EQ(oldBox("txtPatch"), QStringLiteral("101"));
        // STALLED is the status of current patch 1011, found for 101 by containment.
        EXPECT_EQ(oldBox("txtStatus"), QStringLiteral("STALLED"));
    }
    // A cancelled prompt also puts the first row's status back.
    oldAction("mnuDisplay")->trigger();
    // Moves the old window to the last row, 102, whose looked-up status is blank.
    old->cmdLast_Click();
    EXPECT_EQ(oldBox("txtStatus"), QString());  // 102
    dialogs.clear();
    listAction("mnuPatchList")->trigger();  // no answer queued: Cancel
    // With no answer queued, only the prompt is shown and nothing is saved.
    EXPECT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(oldBox("txtPatch"), QStringLiteral("101"));
    EXPECT_EQ(oldBox("txtStatus"), QStringLiteral("STALLED"));
    // The next More lists from the first patch; it does not pass over the row the save put
    // the cursor back on.
    listAction("mnuMore")->trigger();
    EXPECT_EQ(lines("txtPatch"), (QStringList{"101", "101", "102"}));
}

TEST_F(OldPatchList, ClosingTheOldWindowClosesItsListUntouched) {
    display("mnuLCR");
    QPointer<frmOldPatchList> watched(list());
    QPointer<frmOldWendle> oldWatched(old);
    const QString shownPatch = oldBox("txtPatch");  // where the first page left the cursor
    // The first page ends at 3035, and the old window's cursor is left there.
    ASSERT_EQ(shownPatch, QStringLiteral("3035"));
    oldAction("mnuExit")->trigger();
    ASSERT_FALSE(watched->isVisible());

    // Until the closed windows are gone, the list's items can still be reached: they move
    // nothing, ask nothing and open nothing.
    dialogs.clear();
    dialogs.answerInput(home.path(QStringLiteral("after.txt")));
    // After the old window's Exit, each of the list's items is triggered once with an answer
    // queued. None may show a dialog, write the file or move the old window's cursor.
    for (const char* item : {"mnuMore", "mnuPatchList", "mnuLPAT", "mnuExit"}) {
        watched->findChild<QAction*>(QString::fromLatin1(item))->trigger();
    }
    watched->close();
    EXPECT_TRUE(dialogs.shown().empty());
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("after.txt"))));
    ASSERT_TRUE(oldWatched);
    EXPECT_EQ(oldBox("txtPatch"), shownPatch);
    EXPECT_FALSE(oldWatched->isVisible());

    // Both windows are deleted later, not on close. Once they are gone, the main window no longer
    // refers to an old window.
    ASSERT_TRUE(waitFor([&] { return !watched && !oldWatched; }));
    EXPECT_EQ(window->oldWendle(), nullptr);
    EXPECT_EQ(shownWindow("frmOldWendle"), nullptr);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(OldPatchList, ExitOfTheMainWindowClosesBothWithoutReopeningAny) {
    display("mnuLCR");
    QPointer<frmOldPatchList> watched(list());
    // The main window's Exit hides every top-level window, including the old window and its list,
    // and shows no dialog.
    action("mnuExit")->trigger();
    EXPECT_FALSE(window->isVisible());
    // The list may already be deleted, so only an existing one is checked for visibility.
    EXPECT_TRUE(!watched || !watched->isVisible());
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
    EXPECT_TRUE(dialogs.shown().empty());
}

}  // namespace
