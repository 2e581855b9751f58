// File → What Changed...: what the recorded updates changed, a window of its own.
#include "browser/gui/Wendle.h"
#include "platform/Dialogs.h"
#include "platform/gui/RaiseOrOpen.h"
#include "update/gui/WhatChangedWindow.h"

using wendle::update::WhatChangedWindow;

using wendle::platform::raiseOrOpen;

namespace wendle::browser {

void Wendle::mnuLastUpdateChanges_Click() {
    // The factory returns null when no database is open, when refresh fails or when no update is
    // recorded, and no window is shown in those cases.
    raiseOrOpen(m_whatChanged, [this]() -> WhatChangedWindow* {
        if (!database()) {
            return nullptr;
        }
        // The unique_ptr deletes the window on every early return; release happens only after it
        // is adopted and shown, and from then on its Qt parent owns it.
        auto window = std::make_unique<WhatChangedWindow>(*database(), m_dialogs, this);
        if (!window->refresh()) {
            return nullptr;  // it has said why
        }
        // An empty record gets an explanation instead of an empty window.
        if (window->updates().empty()) {
            m_dialogs.messageBox(
                QStringLiteral("No update has been recorded in this database yet. What an update "
                               "changes can be shown once the patch table has been updated."));
            return nullptr;
        }
        adopt(window.get());
        window->show();
        return window.release();
    });
}

}  // namespace wendle::browser
