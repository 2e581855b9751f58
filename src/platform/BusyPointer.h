#pragma once

#include "platform/Dialogs.h"

namespace wendle::platform {

// The hourglass for the length of a scope, restored on every way out of it.
class BusyPointer {
public:
    explicit BusyPointer(Dialogs& dialogs) : m_dialogs(dialogs) { m_dialogs.setBusy(true); }
    ~BusyPointer() { m_dialogs.setBusy(false); }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    Dialogs& m_dialogs;
};

}  // namespace wendle::platform
