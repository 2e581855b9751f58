// Display Patch List, the patch list check and its report, and the check against a level.
#include <QAction>
#include <optional>

#include "browser/gui/Wendle.h"
#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Settings.h"
#include "database/SoftwareLevel.h"
#include "lists/DataSourceResult.h"
#include "lists/PatchListCheck.h"
#include "lists/TableLookup.h"
#include "lists/gui/frmPatchList.h"
#include "platform/BusyPointer.h"
#include "platform/Dialogs.h"
#include "platform/FileError.h"
#include "platform/FixedPath.h"
#include "platform/ProtectedFiles.h"
#include "platform/ProtectedInputs.h"
#include "platform/gui/RaiseOrOpen.h"
#include "platform/gui/frmBlank.h"

using wendle::database::DbError;
using wendle::database::SoftwareLevel;
using wendle::lists::checkListingFile;
using wendle::lists::CheckOptions;
using wendle::lists::CheckOutcome;
using wendle::lists::DataSourceResult;
using wendle::lists::frmPatchList;
using wendle::lists::listingBeingChecked;
using wendle::lists::TableLookup;
using wendle::platform::BusyPointer;
using wendle::platform::Dialogs;
using wendle::platform::FileError;
using wendle::platform::frmBlank;
using wendle::platform::isOpen;
using wendle::platform::mapFixedPath;
using wendle::platform::ProtectedInputs;
using wendle::platform::raiseOrOpen;
using wendle::platform::refuseProtectedOutput;
namespace fixedpath = wendle::platform::fixedpath;

namespace wendle::browser {

// The list opens at this window's size: a whole page must fit without scrolling.
static_assert(PatchBrowser::kBodySize.width() >= frmPatchList::kBodySize.width() &&
              PatchBrowser::kBodySize.height() >= frmPatchList::kBodySize.height());

void Wendle::showPatchList() {
    // An open list comes forward as it is: it was filled when it opened, not again.
    raiseOrOpen(m_patchList, [this] {
        QPointer<Wendle> self(this);
        auto result = std::make_unique<DataSourceResult>(*Data1, [self]() -> const SoftwareLevel* {
            return self ? self->filter().chosenLevel() : nullptr;
        });
        auto* list = new frmPatchList(std::move(result), m_dialogs, this);
        adopt(list);
        list->load();
        list->show();
        return list;
    });
}

void Wendle::mnuCheckPatch_Click() { checkPatchList(mnuCheckPatch, nullptr); }

// The same check, with the recommended patches of one level that the switch lacks added
// after the findings.
void Wendle::mnuCheckPatchLevel_Click() {
    mnuCheckPatchLevel->setChecked(false);
    const SoftwareLevel* ticked = m_filter.chosenLevel();
    const QString chosen = ticked ? ticked->captionText() : QString();
    const QString answer = m_dialogs
                               .inputBox(QStringLiteral("Please enter the software level of the "
                                                        "switch, for example 6.3."),
                                         QStringLiteral("Software Level"), chosen)
                               .trimmed();
    if (answer.isEmpty()) {
        return;
    }
    if (const int index = m_filter.table().levelIndex(answer); index >= 0) {
        checkPatchList(mnuCheckPatchLevel, &m_filter.table().levels[static_cast<size_t>(index)]);
        return;
    }
    m_dialogs.messageBox(
        QStringLiteral("There is no software level ") + answer + QStringLiteral("."), QString(),
        Dialogs::Icon::Exclamation);
}

void Wendle::checkPatchList(QAction* item, const SoftwareLevel* level) {
    item->setChecked(true);
    m_errorCount = 0;
    // A patch table that would answer wrongly is named before any listing is asked for.
    std::optional<TableLookup> lookup;
    try {
        lookup.emplace(m_db->db(), level);
    } catch (const DbError& e) {
        showError(e);
        item->setChecked(false);
        return;
    }
    Dialogs::OpenFileOptions options;
    options.defaultExtension = QStringLiteral(".*");
    options.filter = QStringLiteral("All Files (*.*)|*.*|Text Files (*.txt)|*.txt");
    options.filterIndex = 1;
    const QString listing = m_dialogs.openFile(options);
    if (listing.isEmpty()) {
        repaint();
        item->setChecked(false);
        return;
    }
    const QString report = mapFixedPath(fixedpath::Report);
    // A report that would land on the open database, on its journal or on the listing itself
    // (one saved as the report's file) is never begun.
    ProtectedInputs inputs;
    inputs.add(listing, listingBeingChecked(listing));
    try {
        refuseProtectedOutput(report);
    } catch (const FileError& e) {
        m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
        item->setChecked(false);
        return;
    }
    CheckOutcome outcome;
    {
        BusyPointer busy(m_dialogs);
        outcome =
            checkListingFile(listing, report, *lookup,
                             CheckOptions{m_settings.supportEmail(), fixedpath::Report, level});
        lookup.reset();  // ends its read of the table before Reset reads it
        m_errorCount = static_cast<qint16>(outcome.failures);
        CmdReset_Click();
    }
    if (outcome.listingRefused) {
        m_dialogs.messageBox(outcome.failure, QString(), Dialogs::Icon::Exclamation);
    }
    // A check that gave up shows nothing more.
    if (!outcome.aborted) {
        if (!isOpen(m_report)) {
            m_report = new frmBlank(this);
            adopt(m_report);
        }
        m_report->showReport(report);
    }
    item->setChecked(false);
}

}  // namespace wendle::browser
