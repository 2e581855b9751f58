// File → Import Existing Database...: copies the tables of the vendor's Jet database.
#include "browser/gui/Wendle.h"
#include "database/MdbImport.h"
#include "database/PatchDatabase.h"
#include "platform/BusyPointer.h"
#include "platform/Dialogs.h"

using wendle::database::importMdb;
using wendle::database::MdbImportError;
using wendle::database::MdbImportResult;
using wendle::database::MdbProgress;
using wendle::platform::BusyPointer;
using wendle::platform::Dialogs;

namespace wendle::browser {

Dialogs::OpenFileOptions jetDatabaseDialog() {
    Dialogs::OpenFileOptions options;
    options.title = QStringLiteral("Import Existing Database");
    options.defaultExtension = QStringLiteral(".mdb");
    // Pairs of description and pattern are separated by bars; filterIndex 1 picks the first pair,
    // the Access databases.
    options.filter = QStringLiteral("Access Databases (*.mdb)|*.mdb|All Files (*.*)|*.*");
    options.filterIndex = 1;
    return options;
}

void Wendle::mnuImportDatabase_Click() {
    const QString file = m_dialogs.openFile(jetDatabaseDialog());
    // Redraws the area uncovered by the closed dialog before the long import starts.
    repaint();
    // An empty name means the dialog was cancelled: nothing is imported and the browser is not
    // reset.
    if (file.isEmpty()) {
        return;
    }
    QString message;
    Dialogs::Icon icon = Dialogs::Icon::None;
    {
        // Scoped so that the pointer is restored and the progress ended before the message box
        // appears.
        BusyPointer busy(m_dialogs);
        try {
            // Each progress call shows the table being copied with its rows copied out of rows
            // total; a cancelled import comes back through result.cancelled.
            const MdbImportResult result = importMdb(*m_db, file, {}, [this](const MdbProgress& p) {
                return m_dialogs.progress(QStringLiteral("Copying %1 ...").arg(p.table),
                                          p.rowsCopied, p.rowsTotal);
            });
            if (result.cancelled) {
                message = QStringLiteral("The import was cancelled. Nothing has been changed.");
            } else {
                QStringList lines;
                for (const auto& [table, rows] : result.tables) {
                    // Example: a table with 1200 copied rows becomes the line "PATCHES: 1200
                    // rows", one line per copied table.
                    lines << QStringLiteral("%1: %2 rows").arg(table).arg(rows);
                }
                message = QStringLiteral("Copied from %1:\r\n\r\n").arg(file) +
                          lines.join(QStringLiteral("\r\n"));
            }
        } catch (const MdbImportError& e) {
            message = e.message() + QStringLiteral("\r\n\r\nNothing has been changed.");
            icon = Dialogs::Icon::Exclamation;
        }
        // Reached after both a finished import and an MdbImportError.
        m_dialogs.endProgress();
    }
    m_dialogs.messageBox(message, QString(), icon);
    // Runs after every attempted import, cancelled or failed ones included, so Data1 is read again
    // from the current tables.
    CmdReset_Click();  // the patch table may be new
}

}  // namespace wendle::browser
