#pragma once

#include "help/gui/HelpWindow.h"

namespace wendle::help {

// The old patches window's help. It belongs to the main window, so it stays open when the
// old patches window closes first and closes with the main window.
class frmOldHelp : public HelpWindow {
    Q_OBJECT

public:
    explicit frmOldHelp(QWidget* parent = nullptr);
    // "&Help" of the old patches window: opens over `opener` (that window), owned by the
    // main window, or brings the open one forward.
    static frmOldHelp* showFrom(platform::WindowOwner& main, QWidget& opener);
};

}  // namespace wendle::help
