/*
 * The old patches window's help: a HelpWindow holding the old text. A function-static QPointer
 * keeps at most one such window open.
 */
#include "help/gui/frmOldHelp.h"

#include "help/HelpText.h"

using wendle::platform::WindowOwner;

namespace wendle::help {

frmOldHelp::frmOldHelp(QWidget* parent)
    : HelpWindow(QStringLiteral("frmOldHelp"), oldHelpText(), parent) {}

frmOldHelp* frmOldHelp::showFrom(WindowOwner& main, QWidget& opener) {
    static QPointer<frmOldHelp> open;
    return showOver(main, opener, open);
}

}  // namespace wendle::help
