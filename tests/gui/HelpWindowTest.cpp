#include <QMenuBar>
#include <QSettings>

#include "help/HelpText.h"
#include "help/gui/frmOldHelp.h"
#include "help/gui/frmhelp.h"
#include "support/WindowFixture.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::browser;
using namespace wendle::help;
using namespace wendle::test;

namespace {

class HelpWindowTest : public WindowTest {
protected:
    // Triggering the menu item and then searching the main window's children returns the help
    // window the item made or raised, or null if there is none.
    frmhelp* openHelp() {
        action("mnuHelp")->trigger();
        return window->findChild<frmhelp*>();
    }
};

// Both help window classes share these checks; only the text differs, main help against
// mainHelpText() and old help against oldHelpText().
void expectHelpWindow(const HelpWindow* w, const QString& text) {
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Help"));
    // The help window must not offer a maximize button.
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(w->txtHelp->text(), text);
    EXPECT_TRUE(w->txtHelp->isReadOnly());
    // The text box fills the whole window as its central widget.
    EXPECT_EQ(w->centralWidget(), w->txtHelp);
    QStringList bar;
    for (QAction* a : w->menuBar()->actions()) {
        bar << a->text();
    }
    EXPECT_EQ(bar, QStringList{"&File"});
    EXPECT_EQ(w->mnuExit->text(), QStringLiteral("&Exit"));
}

}  // namespace

TEST_F(HelpWindowTest, HelpOpensOverTheMainWindowWithItsText) {
    // The main window is moved off its first place, so an equal geometry shows that the help
    // window took the main window's place.
    window->move(window->x() + 40, window->y() + 30);
    frmhelp* help = openHelp();
    expectHelpWindow(help, mainHelpText());
    EXPECT_EQ(help->geometry(), window->geometry());

    // Chosen again: the same window comes forward, where the user left it.
    help->move(help->x() + 50, help->y());
    const QRect moved = help->geometry();
    // Chosen a second time, the item returns the same object and leaves it where the user moved
    // it.
    EXPECT_EQ(openHelp(), help);
    EXPECT_EQ(help->geometry(), moved);

    // QPointer becomes null once the window is deleted; deletion may happen after the hide, so the
    // test waits for it rather than checking at once.
    QPointer<frmhelp> closed = help;
    help->mnuExit->trigger();
    EXPECT_FALSE(help->isVisible());
    ASSERT_TRUE(waitFor([&] { return closed.isNull(); }));
    // After the old one is gone, the menu item makes a new help window.
    EXPECT_NE(openHelp(), nullptr);
}

TEST_F(HelpWindowTest, OldHelpOpensOverItsOpenerAndOutlivesIt) {
    auto* opener = new QWidget(window.get(), Qt::Window);  // stands in for the old window
    opener->setGeometry(window->x() + 60, window->y() + 45, 700, 400);
    opener->show();
    QPointer<frmOldHelp> help = frmOldHelp::showFrom(*window, *opener);
    expectHelpWindow(help, oldHelpText());
    EXPECT_EQ(help->geometry(), opener->geometry());
    // A second showFrom with the same opener returns the window already open.
    EXPECT_EQ(frmOldHelp::showFrom(*window, *opener), help);

    delete opener;  // the old window closes first: its help stays
    ASSERT_FALSE(help.isNull());
    EXPECT_TRUE(help->isVisible());

    QPointer<frmhelp> mainHelp = openHelp();
    action("mnuExit")->trigger();  // the main window closes both
    // Each help window is either deleted or hidden once the main window exits.
    EXPECT_TRUE(help.isNull() || !help->isVisible());
    EXPECT_TRUE(mainHelp.isNull() || !mainHelp->isVisible());
}

TEST_F(HelpWindowTest, SupportAndAboutWithTheSettingsSetAndUnset) {
    struct Case {
        bool set;
        QString author;
        QString email;
    };
    const Case cases[] = {
        {true, QStringLiteral("A. Author"), QStringLiteral("help@example.com")},
        {false, QStringLiteral("Wendle maintainers"),
         QStringLiteral("wendle.support@nyvo.example")},
    };
    for (const Case& c : cases) {
        // The second case removes both keys from the ini file, so the boxes show the built-in
        // author and email.
        if (!c.set) {
            QSettings ini(fx.iniPath(), QSettings::IniFormat);
            ini.remove(QStringLiteral("AuthorName"));
            ini.remove(QStringLiteral("SupportEmail"));
        }
        // Settings and the main window are built after the ini edit, so they read the file as it
        // now stands.
        Settings settings(fx.iniPath());
        ScriptedDialogs caseDialogs;
        Wendle main(settings, caseDialogs);
        main.mnuSupport->trigger();
        main.mnuAbout->trigger();
        // Support is triggered before About, so the first box is Support's and the second About's.
        const auto boxes = caseDialogs.messages();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].title, QStringLiteral("Support for the Nyvo Wendle "));
        EXPECT_EQ(boxes[0].icon, Dialogs::Icon::None);
        EXPECT_TRUE(
            boxes[0].text.endsWith(QStringLiteral("\r\n\r\nMy email address is ") + c.email))
            << boxes[0].text.toStdString();
        EXPECT_EQ(boxes[1].title, QStringLiteral("Nyvo Wendle"));
        EXPECT_EQ(boxes[1].icon, Dialogs::Icon::None);
        EXPECT_EQ(boxes[1].text, QStringLiteral("Nyvo Wendle Program\r\n\r\nWritten by ") +
                                     c.author + QStringLiteral("\r\nemail ") + c.email);
    }
}
