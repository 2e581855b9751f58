// Every window by keyboard alone and through a screen reader: Tab never stays in a box, every
// control has a name, Escape closes the secondary windows, access keys are each a menu's own.
#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <set>

#include "database/Schema.h"
#include "firmware/gui/frmFirmware.h"
#include "help/gui/frmhelp.h"
#include "lists/gui/frmPatchList.h"
#include "platform/gui/QtDialogs.h"
#include "platform/gui/frmBlank.h"
#include "support/FirmwareRows.h"
#include "support/WindowFixture.h"
#include "switches/gui/SwitchesWindow.h"

using namespace wendle;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

// Every window of the program, opened as the user opens it.
struct Opened {
    const char* name;
    bool secondary;
    QPointer<QWidget> window;
};

class Keyboard : public WindowTest {
protected:
    void fill(FixtureDb& db) override {
        db.addPatch(patchRow("101", "Routing fault", {{QStringLiteral("6 3"), "Y"}}));
        db.addPatch(patchRow("102", "Lamp stays lit"));
        addFirmwareRows(db);
    }

    QWidget* openFrom(QAction* item, const char* name) {
        item->trigger();
        return shownWindow(name);
    }

    std::vector<Opened> openEveryWindow() {
        std::vector<Opened> all{{"Wendle", false, window.get()}};
        all.push_back({"frmhelp", true, openFrom(action("mnuHelp"), "frmhelp")});
        all.push_back({"frmFirmware", true, openFrom(action("mnuFirmware"), "frmFirmware")});
        all.push_back({"frmPatchList", true, openFrom(action("mnuDisplay"), "frmPatchList")});
        all.push_back({"frmSwitches", true, openFrom(action("mnuSwitches"), "frmSwitches")});
        auto* report = new frmBlank(window.get());
        window->adopt(report);
        report->showText(QStringLiteral("A report"));
        all.push_back({"frmBlank", true, report});
        QWidget* old = openFrom(action("mnuOldPatches"), "frmOldWendle");
        all.push_back({"frmOldWendle", true, old});
        EXPECT_TRUE(old && waitFor([old] {
                        return !old->findChild<QTimer*>(QStringLiteral("Timer1"))->isActive();
                    }));
        if (old) {
            all.push_back({"frmOldPatchList", true,
                           openFrom(old->findChild<QAction*>(QStringLiteral("mnuDisplay")),
                                    "frmOldPatchList")});
            all.push_back(
                {"frmOldHelp", true,
                 openFrom(old->findChild<QAction*>(QStringLiteral("mnuHelp")), "frmOldHelp")});
        }
        for (const Opened& o : all) {
            EXPECT_NE(o.window, nullptr) << o.name;
        }
        return all;
    }

    // The window itself has the keyboard (a window counts as active for Qt's test while a
    // window it opened has it).
    static void activate(QWidget* w) {
        w->activateWindow();
        ASSERT_TRUE(waitFor([w] { return QApplication::activeWindow() == w; }))
            << qPrintable(w->objectName());
    }

    // The controls Tab can reach in a window.
    static std::set<QWidget*> focusable(QWidget* w) {
        std::set<QWidget*> out;
        for (QWidget* c : w->findChildren<QWidget*>()) {
            if (c->isVisibleTo(w) && c->isEnabled() && (c->focusPolicy() & Qt::TabFocus) &&
                !c->focusProxy() && c->window() == w) {
                out.insert(c);
            }
        }
        return out;
    }

    static QString accessibleName(QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a ? a->text(QAccessible::Name) : QString();
    }
};

}  // namespace

// Tab from the first control visits every control once and comes back to it, and Shift+Tab
// goes the same way round backwards: no box keeps the focus, nor takes a tab into its text.
TEST_F(Keyboard, TabAndShiftTabGoRoundEveryWindow) {
    for (const Opened& o : openEveryWindow()) {
        QWidget* w = o.window;
        ASSERT_NE(w, nullptr) << o.name;
        activate(w);
        const std::set<QWidget*> controls = focusable(w);
        ASSERT_FALSE(controls.empty()) << o.name;
        QWidget* start = w->focusWidget() ? w->focusWidget() : *controls.begin();
        start->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), start) << o.name;
        QStringList texts;
        for (auto* box : w->findChildren<TextBox*>()) {
            texts << box->text();
        }
        for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
            std::vector<QWidget*> visited{start};
            for (size_t i = 0; i < controls.size(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
                visited.push_back(QApplication::focusWidget());
            }
            EXPECT_EQ(visited.back(), start) << o.name << " with modifiers " << modifiers;
            EXPECT_EQ(std::set<QWidget*>(visited.begin(), visited.end()), controls)
                << o.name << " with modifiers " << modifiers;
        }
        QStringList after;
        for (auto* box : w->findChildren<TextBox*>()) {
            after << box->text();
        }
        EXPECT_EQ(after, texts) << o.name;
    }
}

// What a screen reader says for each control: never nothing, and a box beside its caption is
// labelled by it.
TEST_F(Keyboard, EveryControlHasANameAndCaptionsLabelTheirBoxes) {
    for (const Opened& o : openEveryWindow()) {
        ASSERT_NE(o.window, nullptr) << o.name;
        for (QWidget* c : focusable(o.window)) {
            EXPECT_FALSE(accessibleName(c).trimmed().isEmpty())
                << o.name << ": " << qPrintable(c->objectName()) << " "
                << c->metaObject()->className();
        }
        for (QLabel* caption : o.window->findChildren<QLabel*>()) {
            if (!caption->buddy()) {
                continue;
            }
            QAccessibleInterface* box = QAccessible::queryAccessibleInterface(caption->buddy());
            bool labelled = false;
            for (const auto& [other, relation] : box->relations(QAccessible::Label)) {
                labelled = labelled || other->object() == caption;
            }
            EXPECT_TRUE(labelled) << o.name << ": " << qPrintable(caption->text());
        }
    }
    // The names as heard, beside the captions they come from.
    struct Case {
        const char* box;
        const char* name;
        const char* caption;
    };
    for (const Case& c :
         {Case{"txt63", "Level 6.3", "6.3"}, Case{"txt32201", "Level 3.2.201", "3.2.201"},
          Case{"txtPatch", "Patch Number", " Patch Number"},
          Case{"txtSCTY", "SCTY/PRVN/SFTY/PSTN", "SCTY/PRVN/SFTY/PSTN"},
          Case{"txtLoadpatch", "Loadpatch", "Loadpatch"},
          Case{"txtApplication", "Application and components", "Application and components"},
          Case{"txtCount", "Total Number of Patches In Database",
               "Total Number of Patches In Database is"}}) {
        QWidget* box = child(c.box);
        EXPECT_EQ(accessibleName(box), QString::fromLatin1(c.name));
        QLabel* caption = nullptr;
        for (QLabel* l : window->findChildren<QLabel*>()) {
            caption = l->buddy() == box ? l : caption;
        }
        ASSERT_NE(caption, nullptr) << c.box;
        EXPECT_EQ(caption->text(), QString::fromLatin1(c.caption));
    }
    // A level box says what its letter means.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(child("txt63"))
                    ->text(QAccessible::Description)
                    .contains(QStringLiteral("L: applicable and included")));
}

// Escape closes each secondary window and leaves the others; the main window stays.
TEST_F(Keyboard, EscapeClosesEachSecondaryWindowOnly) {
    std::vector<Opened> all = openEveryWindow();
    // The old patch list goes with the old window: close it first.
    std::reverse(all.begin(), all.end());
    for (const Opened& o : all) {
        if (!o.window) {
            continue;
        }
        activate(o.window);
        QWidget* target =
            QApplication::focusWidget() ? QApplication::focusWidget() : o.window.data();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_EQ(o.window && o.window->isVisible(), !o.secondary) << o.name;
        EXPECT_TRUE(window->isVisible()) << o.name;
    }
}

// Escape in a dialog closes the dialog, not the window under it; and the window that asked
// has the keyboard back afterwards, wherever the window manager put it meanwhile.
TEST_F(Keyboard, ADialogClosesAloneAndGivesTheKeyboardBack) {
    QWidget* switches = openFrom(action("mnuSwitches"), "frmSwitches");
    ASSERT_NE(switches, nullptr);
    activate(switches);
    QTimer answer;
    answer.setInterval(10);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            answer.stop();
            QTest::keyClick(box, Qt::Key_Escape);
            window->activateWindow();  // the window manager's choice
        }
    });
    answer.start();
    QtDialogs().messageBox(QStringLiteral("already exists"), QString(), Dialogs::Icon::None);
    EXPECT_TRUE(switches->isVisible());
    EXPECT_TRUE(waitFor([switches] { return QApplication::activeWindow() == switches; }))
        << qPrintable(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                   : QStringLiteral("none"));
}

// Within each menu (and along each menu bar) an access key belongs to one item, except where
// the described captions share one.
TEST_F(Keyboard, AccessKeysAreEachMenusOwn) {
    const std::set<std::pair<QString, QChar>> described{
        {QStringLiteral("menuBar"), QLatin1Char('s')},         // &Software Level, &Status
        {QStringLiteral("mnuApplication"), QLatin1Char('a')},  // ACD, &All
        {QStringLiteral("mnuApplication"), QLatin1Char('o')},  // Cordless, OWLA
        {QStringLiteral("mnuApplication"), QLatin1Char('p')},  // DPNSS, Pelo
        {QStringLiteral("mnuStatus"), QLatin1Char('u')},       // &Untried, S&uperceded
    };
    const auto keyOf = [](const QString& text) -> QChar {
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == QLatin1Char('&')) {
                if (text[i + 1] != QLatin1Char('&')) {
                    return text[i + 1].toLower();
                }
                ++i;
            }
        }
        return {};
    };
    for (const Opened& o : openEveryWindow()) {
        ASSERT_NE(o.window, nullptr) << o.name;
        std::vector<std::pair<QString, QList<QAction*>>> menus;
        for (QMenuBar* bar : o.window->findChildren<QMenuBar*>()) {
            menus.emplace_back(QStringLiteral("menuBar"), bar->actions());
        }
        for (QMenu* menu : o.window->findChildren<QMenu*>()) {
            // Every menu of the program is named; Qt's own (the menu bar's overflow) are not.
            if (!menu->objectName().isEmpty()) {
                menus.emplace_back(menu->objectName(), menu->actions());
            }
        }
        for (const auto& [menu, items] : menus) {
            std::map<QChar, QString> owner;
            for (QAction* item : items) {
                const QChar key = keyOf(item->text());
                if (item->isSeparator() || !item->isVisible() || key.isNull()) {
                    continue;
                }
                const auto [at, added] = owner.emplace(key, item->text());
                EXPECT_TRUE(added || described.count({menu, key}))
                    << o.name << " " << qPrintable(menu) << ": " << qPrintable(at->second)
                    << " and " << qPrintable(item->text());
            }
        }
    }
    EXPECT_EQ(action("mnuImportDatabase")->text(), QStringLiteral("&Import Existing Database..."));
}
