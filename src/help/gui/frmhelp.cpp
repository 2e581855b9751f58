/*
 * The main window's help window, plus its Support and About message boxes. showFrom opens the help
 * over the main window itself and keeps a single instance in a static QPointer. The boxes fill in
 * the email address and author name from Settings each time they are shown.
 */
#include "help/gui/frmhelp.h"

#include "database/Settings.h"
#include "help/HelpText.h"
#include "platform/Dialogs.h"

using wendle::database::Settings;
using wendle::platform::Dialogs;
using wendle::platform::WindowOwner;

namespace wendle::help {

frmhelp::frmhelp(QWidget* parent) : HelpWindow(QStringLiteral("frmhelp"), mainHelpText(), parent) {}

frmhelp* frmhelp::showFrom(WindowOwner& main) {
    static QPointer<frmhelp> open;
    return showOver(main, main.ownerWindow(), open);
}

void showSupport(Dialogs& dialogs, const Settings& settings) {
    // Reads settings at each call, so a changed address shows in the next box.
    dialogs.messageBox(supportMessage(settings.supportEmail()), supportTitle(),
                       Dialogs::Icon::None);
}

void showAbout(Dialogs& dialogs, const Settings& settings) {
    dialogs.messageBox(aboutMessage(settings.authorName(), settings.supportEmail()), aboutTitle(),
                       Dialogs::Icon::None);
}

}  // namespace wendle::help
