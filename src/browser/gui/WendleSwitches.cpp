// File → Switches...: the register of switches, a window of its own over this database.
#include "browser/gui/Wendle.h"
#include "switches/gui/SwitchesWindow.h"

namespace wendle {

void Wendle::mnuSwitches_Click() {
    if (m_switches && m_switches->isVisible()) {
        m_switches->raise();
        m_switches->activateWindow();
        return;
    }
    if (!database()) {
        return;
    }
    m_switches = new SwitchesWindow(*database(), m_settings, m_dialogs, this);
    registerWindow(m_switches);
    m_switches->show();
    m_switches->refresh();
}

}  // namespace wendle
