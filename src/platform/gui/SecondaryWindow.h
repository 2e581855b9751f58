#pragma once

#include <QMainWindow>

#include "platform/gui/KeyboardAccess.h"
#include "platform/gui/LayoutFont.h"

namespace wendle::platform {

// What the list and report windows share: their name and caption, the layout font, a cyan
// background, no maximise button, Escape to close, and deletion once closed (each opening
// builds a fresh window).
inline void makeSecondaryWindow(QMainWindow& window, const QString& name, const QString& caption) {
    window.setObjectName(name);
    window.setWindowTitle(caption);
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QPalette pal = window.palette();
    pal.setColor(QPalette::Window, QColor(0, 255, 255));
    window.setPalette(pal);
    window.setAutoFillBackground(true);
    useLayoutFont(window);
    closesOnEscape(window);
}

}  // namespace wendle::platform
