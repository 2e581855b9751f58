/*
 * Clears only the minimised flag, keeping others such as maximised, then shows, raises and focuses
 * the window.
 */
#include "platform/gui/RaiseOrOpen.h"

namespace wendle::platform {

void bringForward(QWidget& window) {
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace wendle::platform
