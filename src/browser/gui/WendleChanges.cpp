// File → What Changed in the Last Update...: the change set the last update stored.
#include "browser/gui/Wendle.h"
#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "platform/BusyPointer.h"
#include "platform/Dialogs.h"
#include "platform/gui/frmBlank.h"
#include "update/ChangeReport.h"
#include "update/ChangeSet.h"

namespace wendle {

void Wendle::mnuLastUpdateChanges_Click() {
    std::optional<update::ChangeSet> changes;
    try {
        BusyPointer busy(m_dialogs);
        changes = update::loadChangeSet(m_db->db());
    } catch (const DbError& e) {
        m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
        return;
    }
    if (!changes) {
        m_dialogs.messageBox(
            QStringLiteral("No update has been recorded in this database yet. What an update "
                           "changes can be shown once the patch table has been updated."));
        return;
    }
    // A window of its own, so that the check's report stays open beside it.
    auto* window = new frmBlank(this);
    window->setWindowTitle(QStringLiteral("What Changed in the Last Update"));
    adopt(window);
    window->showText(update::changeReport(*changes));
}

}  // namespace wendle
