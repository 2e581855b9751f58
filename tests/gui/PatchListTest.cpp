/*
 * GUI tests for the patch list window, which the main window's Display item opens over its current
 * search result. The PatchList fixture writes a summary row and three application groups in one
 * transaction. display() chooses one group's filter and opens the list, while home.path names the
 * files that saves go to, including the default the save prompt offers. The tests cover layout,
 * paging with More, the chosen level's column and reuse of an open list. They also check how the
 * list moves the main window's cursor, saves driven by queued input answers, and refusals to write
 * over the open database, a link to it or its journal.
 */
#include <QLabel>
#include <QMenuBar>

#include "database/DataSource.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "lists/gui/frmPatchList.h"
#include "platform/TextFile.h"
#include "support/ScratchHome.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::lists;
using namespace wendle::test;

namespace {

// Three groups of patches, told apart by application: 20 ACD, 35 DASS and 80 LCR patches,
// numbered 1001…, 2001… and 3001….
class PatchList : public WindowTest {
protected:
    // Wraps all 136 inserts, the summary plus 135 patches, in one transaction that is committed at
    // the end.
    void fill(FixtureDb& db) override {
        Transaction tx(db.db().db());
        db.addPatch({{field::Description, QStringLiteral("Data obtained from full.out dated x")},
                     {field::Application, QStringLiteral("The updated access database")}});
        const std::array<std::pair<int, const char*>, 3> groups{
            {{20, "ACD"}, {35, "DASS"}, {80, "LCR"}}};
        for (size_t g = 0; g < groups.size(); ++g) {
            for (int i = 1; i <= groups[g].first; ++i) {
                // Group index g counts from 0, so g + 1 gives 1001… for ACD. Column "6 3" holds Y
                // for odd i and L for even i, which TheChosenLevelsCells relies on.
                db.addPatch(patchRow(number(static_cast<int>(g) + 1, i),
                                     QStringLiteral("Fault %1").arg(i),
                                     {{field::Application, groups[g].second},
                                      {field::Class, "B"},
                                      {"6 3", i % 2 ? "Y" : "L"}}));
            }
        }
        tx.commit();
    }
    // For example, number(3, 35) gives "3035".
    static QString number(int group, int i) { return QString::number(group * 1000 + i); }

    // Null when no list window is shown; the tests wait on this after closing one.
    frmPatchList* list() const { return shownWindow<frmPatchList>("frmPatchList"); }
    QString column(const char* name) const { return boxOf(list(), name); }
    QStringList lines(const char* name) const { return linesOf(list(), name); }
    QAction* listAction(const char* name) const { return childOf<QAction>(list(), name); }
    // Searches one group and opens the list over it.
    void display(const char* application) {
        action(application)->trigger();
        action("mnuDisplay")->trigger();
        ASSERT_NE(list(), nullptr);
    }

    ScratchHome home;
};

TEST_F(PatchList, LayoutAndPlace) {
    display("mnuACD");
    frmPatchList* w = list();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Patch List"));
    EXPECT_EQ(w->geometry(), window->geometry());
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->palette().color(QPalette::Window), QColor(0, 255, 255));
    QStringList bar;
    for (QAction* a : w->menuBar()->actions()) {
        bar << a->text();
    }
    EXPECT_EQ(bar, (QStringList{"&File", "&Save", "&More"}));
    EXPECT_EQ(listAction("mnuExit")->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(listAction("mnuPatchList")->text(), QStringLiteral("&Patch list to file"));
    EXPECT_EQ(listAction("mnuLPAT")->text(), QStringLiteral("&LPAT and Patch list to File"));
    EXPECT_EQ(listAction("mnuPatchStatusDescrip")->text(),
              QStringLiteral("Patch &Status and Description"));
    struct Column {
        const char* box;
        const char* label;
        int left;
        int width;
        const char* header;
    };
    const std::vector<Column> columns = {
        {"txtPatch", "lblPatch", 0, 57, "Patch"},
        {"txtIssue", "lblIss", 56, 33, "Issue"},
        {"txtClass", "lblClass", 88, 33, "Class"},
        {"txtStatus", "lblStatus", 120, 81, "Status"},
        {"txtSoftware", "lblSoftware", 200, 49, ""},
        {"txtDescription", "lblDescription", 248, 545,
         "Description  (Limited to a maximum of 100 characters)."},
    };
    // Every box sits at y 16 with height 521. Each starts one pixel before the previous one ends:
    // txtPatch covers 0 to 56 and txtIssue starts at 56. Each header label shares its box's left
    // edge.
    for (const Column& c : columns) {
        auto* box = w->findChild<TextBox*>(QString::fromLatin1(c.box));
        ASSERT_NE(box, nullptr) << c.box;
        EXPECT_EQ(box->geometry(), QRect(c.left, 16, c.width, 521)) << c.box;
        auto* label = w->findChild<QLabel*>(QString::fromLatin1(c.label));
        ASSERT_NE(label, nullptr) << c.label;
        EXPECT_EQ(label->text(), QString::fromLatin1(c.header)) << c.label;
        EXPECT_EQ(label->x(), c.left) << c.label;
    }
    EXPECT_TRUE(w->lblDescription->alignment() & Qt::AlignHCenter);
}

// A page holds up to 35 patches, and each More starts again at the last patch of the page before.
// LCR's 80 therefore read 1–35, 35–69 and 69–80. DASS, with exactly 35, still gets the "Only first
// 35" note and a second page repeating patch 35.
TEST_F(PatchList, PagesOfThirtyFive) {
    struct Page {
        int first;
        int last;
        QString note;
    };
    struct Case {
        const char* application;
        int group;
        std::vector<Page> pages;  // then one More leaves the list empty
    };
    const QString firstNote =
        QStringLiteral("Only first 35 patches listed press more for next page of patches.");
    const QString moreNote =
        QStringLiteral("35 patches listed press more for next page of patches.");
    const std::vector<Case> cases = {
        {"mnuACD", 1, {{1, 20, {}}}},
        {"mnuDASS", 2, {{1, 35, firstNote}, {35, 35, {}}}},
        {"mnuLCR", 3, {{1, 35, firstNote}, {35, 69, moreNote}, {69, 80, {}}}},
    };
    for (const Case& c : cases) {
        display(c.application);
        for (size_t p = 0; p < c.pages.size(); ++p) {
            const Page& page = c.pages[p];
            if (p > 0) {
                listAction("mnuMore")->trigger();
            }
            QStringList patches;
            QStringList issues;
            QStringList descriptions;
            for (int i = page.first; i <= page.last; ++i) {
                patches << number(c.group, i);
                issues << QStringLiteral("  1");
                descriptions << QStringLiteral("Fault %1").arg(i);
            }
            // Lines are joined with CRLF, and the page note, when there is one, follows after a
            // blank line.
            QString description = descriptions.join(QStringLiteral("\r\n"));
            if (!page.note.isEmpty()) {
                description += QStringLiteral("\r\n\r\n") + page.note;
            }
            EXPECT_EQ(lines("txtPatch"), patches) << c.application << " page " << p;
            EXPECT_EQ(lines("txtIssue"), issues) << c.application << " page " << p;
            EXPECT_EQ(column("txtDescription"), description) << c.application << " page " << p;
            EXPECT_EQ(column("txtSoftware"), QString());  // the level "All"
        }
        // One More past the last page leaves every column empty.
        listAction("mnuMore")->trigger();
        for (const char* name :
             {"txtPatch", "txtIssue", "txtClass", "txtStatus", "txtSoftware", "txtDescription"}) {
            EXPECT_EQ(column(name), QString()) << c.application << " " << name;
        }
        // The list is closed and its disappearance awaited, so the next case's display() opens a
        // fresh list.
        listAction("mnuExit")->trigger();
        ASSERT_TRUE(waitFor([this] { return list() == nullptr; }));
    }
}

// The level is chosen before Display, so the list's software column shows its cells,
// right-aligned, with Y for 1001 and L for 1002.
TEST_F(PatchList, TheChosenLevelsCells) {
    action("mnu63")->trigger();
    display("mnuACD");
    EXPECT_EQ(list()->lblSoftware->text(), QStringLiteral("6.3"));
    const QStringList software = lines("txtSoftware");
    ASSERT_EQ(software.size(), 20);
    EXPECT_EQ(software.at(0), QStringLiteral("     Y"));
    EXPECT_EQ(software.at(1), QStringLiteral("     L"));
    EXPECT_EQ(lines("txtClass").at(0), QStringLiteral("  B"));
    EXPECT_EQ(lines("txtStatus").at(0), QStringLiteral("  RELEASED"));
}

// Display with a list already open only brings it forward: the same window, still on its second
// page. The main window, though, has searched again and shows DASS, 1 of 35.
TEST_F(PatchList, DisplayAgainBringsTheOpenListForwardUnchanged) {
    display("mnuLCR");
    frmPatchList* first = list();
    listAction("mnuMore")->trigger();
    const QString page = column("txtPatch");
    action("mnuDASS")->trigger();  // a filter change: Display searches again
    action("mnuDisplay")->trigger();
    EXPECT_EQ(list(), first);
    EXPECT_EQ(column("txtPatch"), page);
    EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 1 of 35 found."));
}

TEST_F(PatchList, ClosingPutsTheMainWindowOnItsFirstPatch) {
    display("mnuLCR");
    EXPECT_EQ(box("txtPatch"), number(3, 35));  // the list moved the shared cursor
    list()->close();
    // On close the main window returns to the first row of its result, 3001, and counts 1 of 80.
    EXPECT_EQ(box("txtPatch"), number(3, 1));
    EXPECT_EQ(box("txtcounter"), QStringLiteral("Patch 1 of 80 found."));
    ASSERT_TRUE(waitFor([this] { return list() == nullptr; }));
}

// An empty result still opens the list, with every column empty. A save then fails at its first
// move, so no prompt is shown and no file is created.
TEST_F(PatchList, EmptyResult) {
    dialogs.answerInput(QStringLiteral("nothing like this"));
    button("cmdFind")->click();
    button("cmdSearchDatabase")->click();
    action("mnuDisplay")->trigger();
    ASSERT_NE(list(), nullptr);
    EXPECT_EQ(column("txtPatch"), QString());
    EXPECT_EQ(column("txtDescription"), QString());
    EXPECT_EQ(list()->lblSoftware->text(), QString());
    dialogs.clear();
    // A save fails at its first move, with the engine's description; nothing is asked.
    listAction("mnuPatchList")->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown().front().text, QStringLiteral("No current record."));
    EXPECT_EQ(dialogs.shown().front().icon, Dialogs::Icon::Exclamation);
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("patchlst.txt"))));
}

// The save is run while the second page is shown, to prove it starts from the first row anyway.
// Exactly two dialogs appear: the path prompt, which defaults to patchlst.txt in home, and the
// saved notice.
TEST_F(PatchList, LpatSaveThroughTheWorkFile) {
    display("mnuACD");
    listAction("mnuMore")->trigger();  // the save starts from the first row whatever is shown
    const QString path = home.path(QStringLiteral("switch.txt"));
    dialogs.answerInput(path);
    dialogs.clear();
    listAction("mnuLPAT")->trigger();
    ASSERT_EQ(dialogs.shown().size(), 2u);
    const ScriptedDialogs::Shown& prompt = dialogs.shown().at(0);
    EXPECT_EQ(prompt.kind, ScriptedDialogs::Shown::Input);
    EXPECT_EQ(prompt.title, QStringLiteral("Location of patch list file"));
    EXPECT_EQ(
        prompt.text,
        QStringLiteral("Please enter the path and name where you want the patch list saved."));
    EXPECT_EQ(prompt.defaultText, home.path(QStringLiteral("patchlst.txt")));
    const ScriptedDialogs::Shown& saved = dialogs.shown().at(1);
    EXPECT_EQ(saved.text, QStringLiteral("File saved as ") + path);
    EXPECT_EQ(saved.title, QStringLiteral("Wendle"));
    EXPECT_EQ(saved.icon, Dialogs::Icon::Exclamation);

    // One "LPAT <number>" line per patch, CRLF-ended. The same bytes go to PATCHTMP.TMP in home as
    // the work file.
    QByteArray expected;
    for (int i = 1; i <= 20; ++i) {
        expected += "LPAT " + number(1, i).toLatin1() + "\r\n";
    }
    EXPECT_EQ(readFileBytes(path), expected);
    EXPECT_EQ(readFileBytes(home.path(QStringLiteral("PATCHTMP.TMP"))), expected);
    // After the save the list is cleared and asks for More. The main cursor is back on 1001, so
    // More shows the first page again, ending in Fault 20.
    EXPECT_EQ(column("txtDescription"), QStringLiteral("Press more to view Patch list."));
    EXPECT_EQ(column("txtPatch"), QString());
    EXPECT_EQ(box("txtPatch"), number(1, 1));  // the cursor is back on the first row
    listAction("mnuMore")->trigger();
    EXPECT_EQ(lines("txtPatch").first(), number(1, 1));
    EXPECT_TRUE(column("txtDescription").endsWith(QStringLiteral("Fault 20")));
}

TEST_F(PatchList, StatusAndDescriptionSave) {
    display("mnuACD");
    const QString path = home.path(QStringLiteral("status.txt"));
    dialogs.answerInput(path);
    listAction("mnuPatchStatusDescrip")->trigger();
    const QByteArray bytes = readFileBytes(path);
    // Each line holds the number, then the status, then the description, CRLF-ended, and the file
    // ends with one extra CRLF.
    EXPECT_TRUE(bytes.startsWith("1001  RELEASED    Fault 1\r\n1002  RELEASED    Fault 2\r\n"));
    EXPECT_TRUE(bytes.endsWith("1020  RELEASED    Fault 20\r\n\r\n"));
}

// After Reset the list covers all 136 rows, so the prompt adds the 100-patch limit note. With no
// answer queued the prompt counts as cancelled: the columns stay empty, no file is written, and
// the main window keeps its 136 records on the summary row.
TEST_F(PatchList, TheLimitNoteAndACancelledPrompt) {
    button("cmdReset")->click();
    action("mnuDisplay")->trigger();  // the whole table: 136 rows
    ASSERT_NE(list(), nullptr);
    dialogs.clear();
    listAction("mnuPatchList")->trigger();  // no answer queued: Cancel
    ASSERT_EQ(dialogs.shown().size(), 1u);
    EXPECT_EQ(dialogs.shown().front().text,
              QStringLiteral("Please enter the path and name where you want the patch list "
                             "saved.\r\nNumber of patches limited to 100."));
    for (const char* name :
         {"txtPatch", "txtIssue", "txtClass", "txtStatus", "txtSoftware", "txtDescription"}) {
        EXPECT_EQ(column(name), QString()) << name;
    }
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("patchlst.txt"))));
    EXPECT_EQ(window->Data1->recordCount(), 136);
    EXPECT_TRUE(window->Data1->hasCurrent());
    EXPECT_EQ(box("txtDescription"), QStringLiteral("Data obtained from full.out dated x"));
}

// The folder does not exist. The one message names both the file and the missing folder, and the
// list still shows its 20 patches.
TEST_F(PatchList, AnUnwritablePathKeepsTheCollectedText) {
    display("mnuACD");
    dialogs.answerInput(home.path(QStringLiteral("no/such/folder/list.txt")));
    dialogs.clear();
    listAction("mnuPatchList")->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages().front().text,
              QStringLiteral("Cannot write '%1': Folder '%2' not found")
                  .arg(home.path(QStringLiteral("no/such/folder/list.txt")),
                       home.path(QStringLiteral("no/such/folder"))));
    EXPECT_EQ(dialogs.messages().front().icon, Dialogs::Icon::Exclamation);
    EXPECT_EQ(lines("txtPatch").size(), 20);
    EXPECT_EQ(lines("txtPatch").last(), number(1, 20));
}

}  // namespace

namespace {

// Gives an empty array when the file cannot be opened, so a missing file compares as empty.
QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// A list saved over the open database, under any name that leads to it, would destroy it.
TEST_F(PatchList, TheDatabaseIsNeverAListFile) {
    display("mnuACD");
    const QString db = fx.path();
    const QByteArray before = bytesOf(db);
    // A link to the database checks that a refusal follows the link rather than comparing path
    // text.
    ASSERT_TRUE(QFile::link(db, home.path(QStringLiteral("db-link"))));
    const QString openDb = QStringLiteral("It is the open patch database '%1'").arg(db);
    struct Case {
        QString path;
        QString reason;
    };
    const std::vector<Case> cases = {
        {db, openDb},
        {home.path(QStringLiteral("db-link")), openDb},
        {db + QStringLiteral("-journal"),
         QStringLiteral("It is a journal file of the open patch database '%1'").arg(db)},
    };
    // Each of the three save items is tried against each forbidden path. Every attempt must give
    // exactly one refusal naming the path and the reason, leave the database bytes unchanged and
    // create no journal.
    for (const Case& c : cases) {
        for (const char* item : {"mnuPatchList", "mnuLPAT", "mnuPatchStatusDescrip"}) {
            dialogs.clear();
            dialogs.answerInput(c.path);
            listAction(item)->trigger();
            ASSERT_EQ(dialogs.messages().size(), 1u) << item;
            EXPECT_EQ(dialogs.messages().front().text,
                      QStringLiteral("Cannot write '%1': %2").arg(c.path, c.reason))
                << item;
            EXPECT_EQ(bytesOf(db), before) << item << " " << c.path.toStdString();
            EXPECT_FALSE(QFileInfo::exists(db + QStringLiteral("-journal")));
        }
    }
    // The database still holds all its rows after every refused save.
    EXPECT_EQ(window->database()->rowCount(QStringLiteral("FULL OUT")), 136);
}

// The LPAT save's work file is refused the same way; the chosen file keeps the plain list.
TEST_F(PatchList, TheWorkFileIsNeverTheDatabase) {
    display("mnuACD");
    const QString db = fx.path();
    const QByteArray before = bytesOf(db);
    const QString work = home.path(QStringLiteral("PATCHTMP.TMP"));
    // The work file is made a link to the database. The refusal names the work path, the link is
    // left as it was, and the chosen file still receives the plain numbers.
    ASSERT_TRUE(QFile::link(db, work));
    const QString path = home.path(QStringLiteral("switch.txt"));
    dialogs.answerInput(path);
    dialogs.clear();
    listAction("mnuLPAT")->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(
        dialogs.messages().front().text,
        QStringLiteral("Cannot write '%1': It is the open patch database '%2'").arg(work, db));
    EXPECT_EQ(bytesOf(db), before);
    EXPECT_TRUE(QFileInfo(work).isSymLink());
    EXPECT_TRUE(readFileBytes(path).startsWith("1001\r\n1002\r\n"));
}
