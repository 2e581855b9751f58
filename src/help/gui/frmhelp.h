#pragma once

#include "help/gui/HelpWindow.h"

namespace wendle::platform {
class Dialogs;
}  // namespace wendle::platform
namespace wendle::database {
class Settings;
}  // namespace wendle::database

namespace wendle::help {

// The main window's help.
class frmhelp : public HelpWindow {
    Q_OBJECT

public:
    explicit frmhelp(QWidget* parent = nullptr);
    // "&Help" of the main window: opens over it, or brings the open one forward.
    static frmhelp* showFrom(platform::WindowOwner& main);
};

// The main window's "&Support" and "&About" boxes.
void showSupport(platform::Dialogs& dialogs, const database::Settings& settings);
void showAbout(platform::Dialogs& dialogs, const database::Settings& settings);

}  // namespace wendle::help
