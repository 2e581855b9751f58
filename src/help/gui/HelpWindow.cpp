#include "help/gui/HelpWindow.h"

#include <QAction>
#include <QMenuBar>
#include <QPointer>

#include "database/Settings.h"
#include "help/HelpText.h"
#include "platform/Dialogs.h"
#include "platform/gui/LayoutFont.h"
#include "platform/gui/RaiseOrOpen.h"
#include "platform/gui/TextBox.h"
#include "platform/gui/WindowOwner.h"

namespace wendle {
namespace {

// One window of each kind at a time, as the forms were: choosing Help again brings the open
// window forward without building it again. A new one opens over `opener` and belongs to the
// main window, which closes it when it closes.
template <typename W>
W* showOver(WindowOwner& owner, QWidget& opener, QPointer<W>& open) {
    return raiseOrOpen(open, [&] {
        auto* window = new W(&owner.ownerWindow());
        window->load(&opener);
        owner.adopt(window);
        window->show();
        return window;
    });
}

}  // namespace

HelpWindow::HelpWindow(const QString& name, QString text, QWidget* parent)
    : QMainWindow(parent), m_text(std::move(text)) {
    setObjectName(name);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Help"));
    useLayoutFont(*this);

    txtHelp = new TextBox(this);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    txtHelp->setReadOnly(true);
    // Half-inch tab stops, as the old text box had: the texts line up their columns on them.
    txtHelp->setTabStopDistance(48);
    setCentralWidget(txtHelp);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = file->addAction(QStringLiteral("&Exit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
}

void HelpWindow::load(QWidget* opener) {
    if (opener) {
        setGeometry(opener->geometry());
    }
    txtHelp->setText(m_text);
}

frmhelp::frmhelp(QWidget* parent) : HelpWindow(QStringLiteral("frmhelp"), mainHelpText(), parent) {}

frmhelp* frmhelp::showFrom(WindowOwner& main) {
    static QPointer<frmhelp> open;
    return showOver(main, main.ownerWindow(), open);
}

frmOldHelp::frmOldHelp(QWidget* parent)
    : HelpWindow(QStringLiteral("frmOldHelp"), oldHelpText(), parent) {}

frmOldHelp* frmOldHelp::showFrom(WindowOwner& main, QWidget& opener) {
    static QPointer<frmOldHelp> open;
    return showOver(main, opener, open);
}

void showSupport(Dialogs& dialogs, const Settings& settings) {
    dialogs.messageBox(supportMessage(settings.supportEmail()), supportTitle(),
                       Dialogs::Icon::None);
}

void showAbout(Dialogs& dialogs, const Settings& settings) {
    dialogs.messageBox(aboutMessage(settings.authorName(), settings.supportEmail()), aboutTitle(),
                       Dialogs::Icon::None);
}

}  // namespace wendle
