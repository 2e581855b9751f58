// File → Switches...: the register of switches, a window of its own over this database.
#include "browser/gui/Wendle.h"
#include "platform/gui/RaiseOrOpen.h"
#include "switches/gui/SwitchesWindow.h"

using wendle::switches::SwitchesWindow;

using wendle::platform::raiseOrOpen;

namespace wendle::browser {

void Wendle::mnuSwitches_Click() {
    raiseOrOpen(m_switches, [this]() -> SwitchesWindow* {
        if (!database()) {
            return nullptr;
        }
        auto* window = new SwitchesWindow(*database(), m_settings, m_dialogs, this);
        adopt(window);
        window->show();
        window->refresh();
        return window;
    });
}

}  // namespace wendle::browser
