/*
 * Tests for the firmware window opened by the main window's mnuFirmware item. The fixture adds one
 * patch row plus the shared firmware rows. Each test opens the window and reads the grid top to
 * bottom through its PWA CODE column. The tests cover the layout, the card menu, Find with
 * wildcards, a bad card setting in the ini file, the help box, the window's single-instance
 * lifetime, and errors from a damaged table. Column widths are checked against kWidthsAfterLoad,
 * which is given in 1/1440-inch units at 15 to a pixel.
 */
#include <QDir>
#include <QHeaderView>
#include <QMenuBar>
#include <QSettings>
#include <QTableView>

#include "database/DataSource.h"
#include "database/Schema.h"
#include "firmware/FirmwareModel.h"
#include "firmware/gui/frmFirmware.h"
#include "support/AlteredTable.h"
#include "support/FirmwareRows.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::firmware;
using namespace wendle::test;

namespace {

class FirmwareWindowTest : public WindowTest {
protected:
    void fill(FixtureDb& db) override {
        db.addPatch(patchRow(QStringLiteral("101"), QStringLiteral("A patch")));
        // firmwareTableOrder and firmwareAllCardsOrder give the orders these rows are expected in.
        addFirmwareRows(db);
    }

    // Null when the window did not open, as when its table cannot be read.
    frmFirmware* open() {
        action("mnuFirmware")->trigger();
        return window->findChild<frmFirmware*>();
    }
    // The PWA CODE column of the grid, top to bottom.
    static QStringList pwaCodes(const frmFirmware* w) {
        const QAbstractItemModel* model = w->grdFirmware->model();
        QStringList out;
        for (int r = 0; r < model->rowCount(); ++r) {
            // Column 1 holds the PWA CODE.
            out << model->index(r, 1).data().toString();
        }
        return out;
    }
    static QAction* item(const frmFirmware* w, const char* name) {
        return w->findChild<QAction*>(QString::fromLatin1(name));
    }
};

// Widths after load: the factors applied to 975 (1/1440 inch), 15 to a pixel, widened where a
// column's header or its values need more. The reason column keeps its width: its notes are
// long and scroll.
constexpr int kWidthsAfterLoad[10] = {1852, 1462, 1462, 1462, 2242, 1365, 0, 975, 0, 9750};
// The last column, 9750 / 15 = 650 pixels, exactly.
constexpr int kReasonColumn = 9;

void expectLoadWidths(const frmFirmware* w) {
    const QTableView* grid = w->grdFirmware;
    const auto* model = qobject_cast<const FirmwareModel*>(grid->model());
    ASSERT_NE(model, nullptr);
    for (int c = 0; c < 10; ++c) {
        const bool hidden = kWidthsAfterLoad[c] == 0;
        EXPECT_EQ(grid->isColumnHidden(c), hidden) << "column " << c;
        if (hidden) {
            continue;
        }
        const int width = grid->columnWidth(c);
        // For example, 1462 / 15 = 97.47, which rounds to 97 pixels, the least this column may be.
        const int described = qRound(kWidthsAfterLoad[c] / 15.0);
        EXPECT_GE(width, described) << "column " << c;
        // A column is also never narrower than what its header text asks.
        EXPECT_GE(width, grid->horizontalHeader()->sectionSizeHint(c)) << "column " << c;
        if (c == kReasonColumn) {
            EXPECT_EQ(width, described);
            continue;
        }
        // Codes, versions and dates show whole, with the cell's margins either side.
        for (int r = 0; r < model->rowCount(); ++r) {
            const QString& value = model->row(r).at(c);
            EXPECT_GE(width, grid->fontMetrics().horizontalAdvance(value) + 6)
                << "column " << c << " value " << qPrintable(value);
        }
    }
}

}  // namespace

TEST_F(FirmwareWindowTest, OpensOverTheMainWindowWithTheWholeTable) {
    // Moving the main window first shows the firmware window takes its current geometry, not a
    // fixed one.
    window->move(window->x() + 37, window->y() + 21);
    frmFirmware* w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->geometry(), window->geometry());
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("Firmware.  This database should be used as an indicator.  If you "
                             "requre firmware call or order via the Nyvo intranet page. "));
    EXPECT_EQ(pwaCodes(w), firmwareTableOrder());
    const QAbstractItemModel* model = w->grdFirmware->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), QStringLiteral("CARD"));
    EXPECT_EQ(model->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Reason for change"));
    EXPECT_FALSE(w->grdFirmware->verticalHeader()->isVisible());
    EXPECT_EQ(w->grdFirmware->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(w->grdFirmware->y(), 8);  // 120 below the top edge
    expectLoadWidths(w);

    QStringList bar;
    for (QAction* a : w->menuBar()->actions()) {
        bar << a->text();
    }
    EXPECT_EQ(bar, (QStringList{"&File", "&Cards", "Fi&nd", "&Help"}));
    EXPECT_EQ(item(w, "mnuExit")->text(), QStringLiteral("&Exit"));
    EXPECT_EQ(item(w, "mnuCard1")->text(), QStringLiteral("&Digital Line Card"));
    EXPECT_EQ(item(w, "mnuCard3")->text(), QStringLiteral("&Analogue Line Card"));
    EXPECT_EQ(item(w, "mnuCardAll")->text(), QStringLiteral("ALL"));
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(FirmwareWindowTest, CardEntriesListAndOrderTheirRows) {
    frmFirmware* w = open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* item;
        QStringList pwa;
    };
    const std::vector<Case> cases = {
        {"mnuCard0", {"PWA 1002-01", "PWA 1001-02", "PWA 1001-01"}},  // unsorted; CPU-MP too
        {"mnuCard2", {"PWA 2038-01", "PWA 2030-01"}},                 // unsorted: SLC8, SLC
        {"mnuCard4", {"pwa 3000-01", "PWA 3000-02", "PWA 3030-01"}},  // by PWA CODE
        {"mnuCard3", {"PWA 2020-02", "PWA 2021-01"}},  // "Ana. Line. Card", not the full name
        {"mnuCard1", {"PWA 2016-01"}},
        {"mnuCard14", {}},  // PSU: no such card here
        {"mnuCardAll", firmwareAllCardsOrder()},
    };
    // Each card item replaces the grid's rows, so each case is checked on its own.
    for (const Case& c : cases) {
        item(w, c.item)->trigger();
        EXPECT_EQ(pwaCodes(w), c.pwa) << c.item;
    }
    expectLoadWidths(w);  // set once, at load; a new list keeps them
    EXPECT_TRUE(dialogs.messages().empty());
}

TEST_F(FirmwareWindowTest, FindSearchesTheSevenFieldsWithPatternsAsTyped) {
    frmFirmware* w = open();
    ASSERT_NE(w, nullptr);
    struct Case {
        const char* answer;
        QStringList pwa;
    };
    // Fourteen rows; "PWA RING-A" is the only one without a digit, so "#" keeps the first 13.
    const QStringList everyRow{"PWA 0000-01", "PWA 1001-01", "PWA 1001-02", "PWA 1002-01",
                               "PWA 2016-01", "PWA 2020-02", "PWA 2021-01", "PWA 2029-01",
                               "PWA 2030-01", "PWA 2038-01", "pwa 3000-01", "PWA 3000-02",
                               "PWA 3030-01", "PWA RING-A"};
    // Patterns run as typed: "*" is any run of characters and "#" one digit. So "V#.1" matches
    // only the version in PWA 3000-02.
    const std::vector<Case> cases = {
        {"operator's", {"PWA 3000-02"}},
        {"ring cadence", {"PWA 2020-02"}},  // only in Reason for change
        {"*", everyRow},                    // any run of characters, not the word "Star"
        {"#", everyRow.mid(0, 13)},         // any digit, not "Hash": RING has none to show
        {"V#.1", {"PWA 3000-02"}},
        {"25/07/1999", {}},  // the date is not among the fields searched
    };
    for (const Case& c : cases) {
        dialogs.answerInput(QString::fromLatin1(c.answer));
        item(w, "mnuFind")->trigger();
        EXPECT_EQ(pwaCodes(w), c.pwa) << c.answer;
    }
    // Every Find asks with the same prompt, so the first one is checked.
    const auto& prompt = dialogs.shown().front();
    EXPECT_EQ(prompt.kind, ScriptedDialogs::Shown::Input);
    EXPECT_EQ(prompt.text, QStringLiteral("Please enter the string you want to search for "));
    EXPECT_EQ(prompt.title, QStringLiteral("Search"));
    EXPECT_EQ(prompt.defaultText, QString());

    // An empty answer, or Cancel, leaves the grid as it was.
    item(w, "mnuCard0")->trigger();
    const QStringList before = pwaCodes(w);
    // A null QString is queued as the empty answer.
    dialogs.answerInput(QString());
    item(w, "mnuFind")->trigger();
    EXPECT_EQ(pwaCodes(w), before);
    item(w, "mnuFind")->trigger();  // nothing queued: Cancel
    EXPECT_EQ(pwaCodes(w), before);
    EXPECT_TRUE(dialogs.messages().empty());
}

// A card list in the settings that cannot be read is named, then the shipped list is used.
TEST_F(FirmwareWindowTest, AMalformedCardListIsNamedAndTheShippedOneUsed) {
    // The single entry has no "|", so the setting is refused and named in one message.
    QSettings(fx.iniPath(), QSettings::IniFormat)
        .setValue(QStringLiteral("FirmwareCards"), QStringList{QStringLiteral("CPU only")});
    frmFirmware* w = open();
    ASSERT_NE(w, nullptr);
    const auto shown = dialogs.messages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text,
              QStringLiteral("The FirmwareCards setting in '%1' is not read: entry 1, \"CPU "
                             "only\", is not CAPTION|PATTERN; the Cards menu shows the shipped "
                             "card list instead.")
                  .arg(fx.iniPath()));
    // The shipped list's first entry is CPU.
    EXPECT_EQ(item(w, "mnuCard0")->text(), QStringLiteral("&CPU"));
}

TEST_F(FirmwareWindowTest, HelpMessage) {
    frmFirmware* w = open();
    ASSERT_NE(w, nullptr);
    item(w, "mnuHelp")->trigger();
    ASSERT_EQ(dialogs.messages().size(), 1u);
    const auto box = dialogs.messages().front();
    EXPECT_EQ(box.title, QStringLiteral("Help for the Firmware listings. "));
    EXPECT_EQ(box.icon, Dialogs::Icon::None);
    EXPECT_EQ(box.text,
              QStringLiteral("File\tClose this part of the program using the Exit option.\r\n"
                             "Cards\tThis option allows the user to display all cards or only "
                             "one type of card.\r\n"
                             "Find\tThe user can search for a particular string."));
}

TEST_F(FirmwareWindowTest, OneWindowClosedByExitOrWithTheMainWindow) {
    frmFirmware* w = open();
    ASSERT_NE(w, nullptr);
    item(w, "mnuCard0")->trigger();
    // A second trigger brings the same window forward, keeping the card filter it had.
    EXPECT_EQ(open(), w);  // brought forward as it is
    EXPECT_EQ(pwaCodes(w), (QStringList{"PWA 1002-01", "PWA 1001-02", "PWA 1001-01"}));
    QPointer<frmFirmware> first = w;
    item(w, "mnuExit")->trigger();
    EXPECT_FALSE(w->isVisible());
    // Exit hides the window, then it is deleted; the QPointer turns null once that happens.
    ASSERT_TRUE(waitFor([&] { return first.isNull(); }));

    QPointer<frmFirmware> second = open();
    ASSERT_FALSE(second.isNull());
    // A window opened afresh starts from the whole table again.
    EXPECT_EQ(pwaCodes(second), firmwareTableOrder());
    action("mnuExit")->trigger();
    EXPECT_TRUE(second.isNull() || !second->isVisible());
}

// Without a field the window searches, replaced by a view, gone: the window names the
// fault in its box and does not open, rather than show a grid that looks right.
TEST_F(FirmwareWindowTest, AnUnreadableTableIsReportedNotShownEmpty) {
    const QString file = QDir::toNativeSeparators(fx.path());
    // The steps damage the same database one after another: drop a field, then replace the table
    // by a view, then drop that view. Each expects its own error text.
    const std::vector<std::pair<Alteration, QString>> steps = {
        {dropField(table::Firmware, field::PromVersion),
         "ERROR #3265: Item not found in this collection: table 'UK FIRMWARE' has no field "
         "'PROM VERSION'."},
        {replaceByView(table::Firmware),
         "ERROR #3078: 'UK FIRMWARE' in '" + file + "' is a view, not a table."},
        {[](Database& db) { db.exec("DROP VIEW [UK FIRMWARE]"); },
         "ERROR #3078: Could not find table 'UK FIRMWARE' in '" + file + "'."},
    };
    for (const auto& [alter, error] : steps) {
        SCOPED_TRACE(error.toStdString());
        dialogs.clear();
        alter(fx.db().db());
        // A null result means the window was not kept open.
        EXPECT_EQ(open(), nullptr);
        ASSERT_EQ(dialogs.messages().size(), 1u);
        const auto box = dialogs.messages().front();
        EXPECT_EQ(
            box.text.toStdString(),
            ("The firmware table UK FIRMWARE could not be read.\r\n\r\n" + error).toStdString());
        EXPECT_EQ(box.icon, Dialogs::Icon::Exclamation);
    }
}

TEST_F(FirmwareWindowTest, ATableLostWhileOpenLeavesTheGridAndTheWindow) {
    frmFirmware* w = open();
    ASSERT_NE(w, nullptr);
    item(w, "mnuCard0")->trigger();
    // The table is dropped under the open window.
    fx.db().db().exec("DROP TABLE \"UK FIRMWARE\"");
    for (const char* choice : {"mnuCard4", "mnuCardAll", "mnuFind"}) {
        dialogs.answerInput(QStringLiteral("CPU"));
        item(w, choice)->trigger();
        // Each choice fails, so the grid keeps the CPU rows it showed before.
        EXPECT_EQ(pwaCodes(w), (QStringList{"PWA 1002-01", "PWA 1001-02", "PWA 1001-01"}));
    }
    EXPECT_TRUE(w->isVisible());
    // One message per failed choice, the last naming the missing table.
    ASSERT_EQ(dialogs.messages().size(), 3u);
    EXPECT_TRUE(dialogs.messages().back().text.contains(QStringLiteral("Could not find table")));
}
