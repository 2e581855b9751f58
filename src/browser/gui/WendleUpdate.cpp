// The Update item: rebuilds FULL OUT from the vendor's patch document.
#include "browser/gui/Wendle.h"
#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Settings.h"
#include "platform/BusyPointer.h"
#include "platform/Dialogs.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "platform/gui/RaiseOrOpen.h"
#include "platform/gui/TextBox.h"
#include "update/UpdateRun.h"
#include "update/gui/WhatChangedWindow.h"

using wendle::database::DataSource;
using wendle::database::DbError;
using wendle::platform::BusyPointer;
using wendle::platform::Dialogs;
using wendle::platform::FileError;
using wendle::platform::isOpen;
using wendle::platform::mapFixedPath;
namespace dberr = wendle::database::dberr;
namespace fileerr = wendle::platform::fileerr;
namespace fixedpath = wendle::platform::fixedpath;

namespace wendle::browser {
namespace {

// Used both as the whole status text before the rebuild and as the first line of every progress
// message, so the counter box always opens with it.
const QString kUpdating = QStringLiteral("Updating program please wait.");

QString documentPrompt() {
    return QStringLiteral(
        "Please enter the path and name of the full.out\r\n\r\nIf you do not have access to "
        "this document an updated database file can be obtained via the Nyvo Support intranet "
        "page.");
}

// Wraps every refresh in this file, so a failed refresh never stops the steps after it, such as
// making the source read-only again or resetting the filter.
void refreshQuietly(DataSource* source) {
    try {
        source->refresh();
    } catch (const DbError&) {
        // Reset, which follows, reports a table it cannot read.
    }
}

}  // namespace

// The open-file dialog offered when the typed path names a file or folder that does not exist.
Dialogs::OpenFileOptions patchDocumentDialog() {
    Dialogs::OpenFileOptions options;
    options.defaultExtension = QStringLiteral(".*");
    options.filter = QStringLiteral("All Files (*.*)|*.*|Text Files (*.txt)|*.txt");
    options.filterIndex = 1;
    return options;
}

// The source is writable only around the run, because cmdtest1_Click refuses to rebuild through a
// read-only source. Each state change is followed by a refresh so the source is re-read in that
// state.
void Wendle::mnuUpdate_Click() {
    Data1->setReadOnly(false);
    refreshQuietly(Data1);
    cmdtest0_Click();
    // However the run ended, the source is read-only again and the filter reset.
    Data1->setReadOnly(true);
    refreshQuietly(Data1);
    CmdReset_Click();
}

// Asks for the document's path, with the fixed default document path as the suggestion, then reads
// the document and runs the rebuild under a busy pointer. An empty path, whether typed or from a
// cancelled dialog, ends the run before anything is changed.
void Wendle::cmdtest0_Click() {
    QString path =
        m_dialogs.inputBox(documentPrompt(), QStringLiteral("Location of fullyav.out file"),
                           mapFixedPath(fixedpath::Document));
    if (path.isEmpty()) {
        return;
    }
    QByteArray document;
    // Each pass tries the current path. For example, if the default folder is missing, the read
    // fails with PathNotFound, the message is shown, and the next pass reads whatever file the
    // open dialog returned.
    for (;;) {
        try {
            document = update::readPatchDocument(path);
            break;
        } catch (const update::DocumentTooLarge& e) {
            m_dialogs.messageBox(
                e.message() + QStringLiteral("\r\n\r\nThe patch table has been left as it was."),
                QString(), Dialogs::Icon::Exclamation);
            return;
        } catch (const FileError& e) {
            m_dialogs.messageBox(e.message());
            // The default document's folder rarely exists here, so a missing folder offers
            // the dialog as a missing file does; an unreadable file ends the run.
            if (e.code() != fileerr::FileNotFound && e.code() != fileerr::PathNotFound) {
                return;
            }
            path = m_dialogs.openFile(patchDocumentDialog());
            // Redraws the window after the dialog closes and before the next read begins.
            repaint();
            if (path.isEmpty()) {
                return;
            }
        }
    }
    txtcounter->setText(kUpdating);
    txtcounter->repaint();
    // The new record source takes effect only at the refresh that follows the rebuild, so the
    // source then reads the reset query.
    Data1->setRecordSource(m_filter.resetQuery());
    {
        // The pointer stays busy for the whole scope: the rebuild, the refresh and the reset. It
        // is restored when the block is left, including when an exception is thrown.
        BusyPointer busy(m_dialogs);
        cmdtest1_Click(document);
        refreshQuietly(Data1);
        CmdReset_Click();
    }
}

void Wendle::cmdtest1_Click(const QByteArray& document) {
    update::UpdateCallbacks callbacks;
    // Receives the count of lines read so far. For example, 500 gives "Updating program please
    // wait.", a line break, then "500 lines read of full.out.".
    callbacks.progress = [this](int passes) {
        txtcounter->setText(kUpdating +
                            QStringLiteral("\r\n%1 lines read of full.out.").arg(passes));
        txtcounter->repaint();
    };
    // Shows each error and returns true to pass over it while m_errorCount is below
    // kErrorsPassedOver, adding one to the count each time. Once the limit is reached it returns
    // false.
    callbacks.error = [this](const QString& message) {
        m_dialogs.messageBox(message);
        if (m_errorCount < update::kErrorsPassedOver) {
            ++m_errorCount;
            return true;
        }
        return false;
    };
    const auto tableKept = [this](const QString& why) {
        m_dialogs.messageBox(
            why + QStringLiteral("\r\n\r\nThe patch table has been left as it was."), QString(),
            Dialogs::Icon::Exclamation);
    };
    try {
        // Checked before any settings are read or rows written. The DbError is caught at the
        // bottom and goes through the error callback, which also counts it.
        if (Data1->isReadOnly()) {
            throw DbError(dberr::ReadOnly,
                          QStringLiteral("Cannot update. Database or object is read-only."));
        }
        const update::UpdateOptions options = update::updateOptions(m_settings);
        update::rebuildFullOut(
            m_db->db(),
            std::string_view(document.constData(), static_cast<size_t>(document.size())), options,
            callbacks);
        // Refreshed only when the What Changed window is open. Otherwise there is nothing to
        // update.
        if (isOpen(m_whatChanged)) {
            m_whatChanged->refresh();  // the new update at its head
        }
    } catch (const update::NoPatchEntries& e) {
        tableKept(e.message());
    } catch (const update::BadSetting& e) {
        tableKept(e.message());
    } catch (const update::DocumentTooLarge& e) {
        tableKept(e.message());
    } catch (const update::UpdateFailed& e) {
        // Not passed over: the engine has undone the run, so there is nothing to go on with.
        tableKept(e.message());
    } catch (const update::UpdateAborted&) {
        m_dialogs.messageBox(QStringLiteral("The update was stopped after too many errors. The "
                                            "patch table has been left as it was."),
                             QString(), Dialogs::Icon::Exclamation);
    } catch (const DbError& e) {
        // The callback's return value is not used here: the run has already ended.
        callbacks.error(e.message());  // the source is read-only
    }
}

}  // namespace wendle::browser
