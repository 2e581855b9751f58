/*
 * Builds the shared help window: a read-only text box that fills a main window, with a File menu
 * whose Exit item closes the window. The text is stored at construction but only placed in the box
 * by load, which also copies the opener's geometry. The header's showOver calls load before show.
 */
#include "help/gui/HelpWindow.h"

#include <QAction>
#include <QMenuBar>

#include "platform/gui/KeyboardAccess.h"
#include "platform/gui/LayoutFont.h"
#include "platform/gui/TextBox.h"

using wendle::platform::closesOnEscape;
using wendle::platform::nameControl;
using wendle::platform::TextBox;
using wendle::platform::useLayoutFont;

namespace wendle::help {

HelpWindow::HelpWindow(const QString& name, QString text, QWidget* parent)
    : QMainWindow(parent), m_text(std::move(text)) {
    setObjectName(name);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Closing by any route deletes the window, which nulls the QPointer held by showOver, so the
    // next Help builds a new window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Help"));
    useLayoutFont(*this);
    closesOnEscape(*this);

    txtHelp = new TextBox(this);
    txtHelp->setObjectName(QStringLiteral("txtHelp"));
    nameControl(txtHelp, QStringLiteral("Help"));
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
        // Without an opener the window keeps its default place and size.
        setGeometry(opener->geometry());
    }
    txtHelp->setText(m_text);
}

}  // namespace wendle::help
