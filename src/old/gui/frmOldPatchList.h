#pragma once

#include <QPointer>

#include "lists/gui/frmPatchList.h"

namespace wendle::old {

class frmOldWendle;

// The old patch list: the patch list window over the old patches window's result. Each row
// it lists takes its status from the old window's status lookup in FULL OUT; pages follow
// on without repeating a row; only the two patch-list Save items, which keep repeated
// numbers. Every time it puts the old window back on its first row, it looks that row's
// status up again so the old window's status box matches the row shown. The old window
// closes it when it goes.
class frmOldPatchList : public lists::frmPatchList {
    Q_OBJECT

public:
    frmOldPatchList(frmOldWendle& old, platform::Dialogs& dialogs);

    void mnuMore_Click() override;

protected:
    // Unlike the main window's list, it does not repaint the old window.
    void unload() override;
    void backToFirstRow() override;

private:
    QPointer<frmOldWendle> m_old;
};

}  // namespace wendle::old
