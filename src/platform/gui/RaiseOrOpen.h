#pragma once

#include <QPointer>
#include <QWidget>

namespace wendle::platform {

// Whether the window in `slot` is still open. A closed window is on its way out (those that
// delete themselves once closed do so a moment later), so it counts as gone.
template <typename W>
bool isOpen(const QPointer<W>& slot) {
    return slot && slot->isVisible();
}

// Brings a window forward: out of the task bar, on top, with the keyboard.
void bringForward(QWidget& window);

// One window of a kind at a time: choosing its item again brings the open one forward where
// the user left it, instead of building another. Otherwise `open()` builds and shows a new
// one and returns it, or returns null where it could not (having said why); the slot then
// holds what it returned.
template <typename W, typename Open>
W* raiseOrOpen(QPointer<W>& slot, Open&& open) {
    if (isOpen(slot)) {
        bringForward(*slot);
        return slot;
    }
    W* window = open();
    slot = window;
    return window;
}

}  // namespace wendle::platform
