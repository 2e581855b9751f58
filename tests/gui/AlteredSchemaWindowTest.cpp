// The windows over tables altered by hand: each names the table and what it lacks in its
// box when it opens the table, rather than show rows in boxes that stay empty or wrong.
#include <QDir>
#include <QMenu>

#include "database/Schema.h"
#include "old/gui/frmOldWendle.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "platform/gui/frmBlank.h"
#include "support/AlteredTable.h"
#include "support/ScratchHome.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::browser;
using namespace wendle::old;
using namespace wendle::test;

namespace {

void fill(FixtureDb& fx) {
    fx.addPatch(patchRow("101", "Routing fault", {{"6 4", "Y"}, {field::Recommended, "R"}}));
    fx.add(table::OldFullOut, {{field::PatchNumber, "101"},
                               {field::Issue, "1"},
                               {field::Description, "Old"},
                               {field::Application, "Call handling"}});
    fx.addLoadpatch("101", "1", "6.4.0.01");
}

struct Shown {
    QString text;
    QString title;
};

// The boxes shown while the main window (and, with old, the old patches window) opened and
// ran its first Reset over the database as altered.
std::vector<Shown> boxesAtStart(FixtureDb& fx, const Alteration& alter, bool old) {
    fill(fx);
    alter(fx.db().db());
    fx.close();
    ScriptedDialogs dialogs;
    Wendle window(fx.settings(), dialogs);
    window.setOldPatchesOpener(&frmOldWendle::openFrom);
    EXPECT_TRUE(window.load());
    EXPECT_TRUE(waitFor([&] { return !window.Timer1->isActive(); }));
    if (old) {
        dialogs.clear();
        window.findChild<QAction*>(QStringLiteral("mnuOldPatches"))->trigger();
        EXPECT_NE(window.oldWendle(), nullptr);
        EXPECT_TRUE(waitFor([&] { return !window.oldWendle()->Timer1->isActive(); }));
    }
    std::vector<Shown> boxes;
    for (const ScriptedDialogs::Shown& s : dialogs.messages()) {
        boxes.push_back({s.text, s.title});
    }
    return boxes;
}

TEST(AlteredSchemaWindows, TheBrowserWindowsNameWhatTheirTablesLack) {
    const QString noField =
        QStringLiteral("Item not found in this collection: table '%1' has no field '%2'.");
    struct Case {
        const char* what;
        Alteration alter;
        bool old;
        std::vector<Shown> boxes;
    };
    const std::vector<Case> cases = {
        // Reset at start reads the patch table for every box the window shows.
        {"a field of the main window gone",
         dropField(table::FullOut, field::Status),
         false,
         {{noField.arg(table::FullOut, field::Status), QStringLiteral("Wendle")}}},
        {"the patch table a view",
         replaceByView(table::FullOut),
         false,
         {{QStringLiteral("'FULL OUT' in 'DB' is a view, not a table."),
           QStringLiteral("Wendle")}}},
        // The Loadpatch lookup runs for every patch shown: its table is checked at the start.
        {"a Loadpatch field gone",
         dropField(table::Loadpatch, field::Software),
         false,
         {{QStringLiteral("ERROR #3265: ") + noField.arg(table::Loadpatch, field::Software),
           QStringLiteral("ERROR")}}},
        {"a level of the old window gone",
         dropField(table::OldFullOut, "3 7 002"),
         true,
         {{noField.arg(table::OldFullOut, "3 7 002"), QStringLiteral("Wendle")}}},
        {"the old window's status lookup without RECOMMENDED",
         dropField(table::FullOut, field::Recommended),
         true,
         {{QStringLiteral("ERROR #3265: ") + noField.arg(table::FullOut, field::Recommended),
           QStringLiteral("ERROR")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureDb fx;
        const std::vector<Shown> boxes = boxesAtStart(fx, c.alter, c.old);
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            const QString expected = QString(c.boxes[i].text)
                                         .replace(QStringLiteral("'DB'"),
                                                  "'" + QDir::toNativeSeparators(fx.path()) + "'");
            EXPECT_EQ(boxes[i].text.toStdString(), expected.toStdString());
            EXPECT_EQ(boxes[i].title, c.boxes[i].title);
        }
    }
}

class CheckOverAlteredTable : public ::testing::Test {
protected:
    std::unique_ptr<Wendle> open(const Alteration& alter) {
        fill(fx);
        alter(fx.db().db());
        fx.close();
        auto window = std::make_unique<Wendle>(fx.settings(), dialogs);
        EXPECT_TRUE(window->load());
        EXPECT_TRUE(waitFor([&] { return !window->Timer1->isActive(); }));
        dialogs.clear();
        return window;
    }
    QString report() const { return home.path(QStringLiteral("patchlst.txt")); }

    ScratchHome home;
    FixtureDb fx;
    ScriptedDialogs dialogs;
};

// The check names what the patch table lacks before it asks for a listing; it writes no
// report and shows none.
TEST_F(CheckOverAlteredTable, TheCheckNamesTheMissingFieldAndAsksForNoListing) {
    auto window = open(dropField(table::FullOut, field::PatchNumber));
    dialogs.answerOpenFile(home.path(QStringLiteral("unused.lis")));
    window->mnuCheckPatch->trigger();
    ASSERT_EQ(dialogs.shown().size(), 1u);
    const ScriptedDialogs::Shown& box = dialogs.shown().front();
    EXPECT_EQ(box.kind, ScriptedDialogs::Shown::Message);
    EXPECT_EQ(box.text.toStdString(),
              "ERROR #3265: Item not found in this collection: table 'FULL OUT' has no field "
              "'PATCH NUMBER'.");
    EXPECT_EQ(box.title, QStringLiteral("ERROR"));
    EXPECT_EQ(box.icon, Dialogs::Icon::Exclamation);
    EXPECT_FALSE(window->mnuCheckPatch->isChecked());
    EXPECT_FALSE(QFile::exists(report()));
    EXPECT_EQ(shownWindow<frmBlank>("frmBlank"), nullptr);
}

TEST_F(CheckOverAlteredTable, TheLevelCheckNeedsTheLevelsColumn) {
    auto window = open(dropField(table::FullOut, "6 4"));
    dialogs.answerInput(QStringLiteral("6.4"));
    window->mnuCheckPatchLevel->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    EXPECT_EQ(dialogs.messages().front().text.toStdString(),
              "ERROR #3265: Item not found in this collection: table 'FULL OUT' has no field "
              "'6 4'.");
    EXPECT_EQ(dialogs.shown().size(), 2u);  // the level's input box, then the error: no file dialog
}

}  // namespace
