#include "old/gui/frmOldPatchList.h"

#include <QLineEdit>

#include "database/DbError.h"
#include "database/SoftwareLevel.h"
#include "lists/DataSourceResult.h"
#include "old/gui/frmOldWendle.h"
#include "platform/BusyPointer.h"
#include "platform/Dialogs.h"

using wendle::database::DbError;
using wendle::database::SoftwareLevel;
using wendle::lists::DataSourceResult;
using wendle::lists::frmPatchList;
using wendle::lists::ListedResult;
using wendle::lists::RepeatRule;
using wendle::platform::BusyPointer;
using wendle::platform::Dialogs;

namespace wendle::old {
namespace {

std::unique_ptr<ListedResult> oldResult(frmOldWendle& old) {
    QPointer<frmOldWendle> window(&old);
    return std::make_unique<DataSourceResult>(
        *old.Data1,
        [window]() -> const SoftwareLevel* {
            return window ? window->filter().chosenLevel() : nullptr;
        },
        // OLD FULL OUT holds no status: the old window looks the row up in FULL OUT and the
        // list reads its status box.
        [window]() -> QString {
            if (!window) {
                return QString();
            }
            window->statusLookup();
            return window->txtStatus->text();
        });
}

frmPatchList::Options oldListOptions() {
    frmPatchList::Options options;
    options.repeatRule = RepeatRule::KeepRepeats;
    options.statusAndDescriptionItem = false;
    options.nextPageRepeatsLastRow = false;
    return options;
}

}  // namespace

frmOldPatchList::frmOldPatchList(frmOldWendle& old, Dialogs& dialogs)
    : frmPatchList(oldResult(old), dialogs, &old, oldListOptions()), m_old(&old) {
    setObjectName(QStringLiteral("frmOldPatchList"));
}

void frmOldPatchList::mnuMore_Click() {
    BusyPointer busy(dialogs());
    frmPatchList::mnuMore_Click();
}

void frmOldPatchList::unload() {
    try {
        if (result()) {
            backToFirstRow();
        }
    } catch (const DbError&) {
        // Going back to the first row is only a courtesy to the opener; closing goes on regardless.
    }
}

void frmOldPatchList::backToFirstRow() {
    frmPatchList::backToFirstRow();
    // Empties the status box when the first row has no patch number.
    if (m_old) {
        m_old->statusLookup();
    }
}

}  // namespace wendle::old
