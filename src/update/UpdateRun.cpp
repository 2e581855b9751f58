#include "update/UpdateRun.h"

#include <QLocale>

#include "database/DbError.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "database/Sqlite.h"
#include "database/TableRewrite.h"
#include "database/TableWriter.h"
#include "platform/FileError.h"
#include "platform/InputFile.h"
#include "update/ChangeTracker.h"
#include "update/DocumentReader.h"
#include "update/RowsAhead.h"
#include "update/SummaryRecord.h"

using wendle::database::Database;
using wendle::database::DbError;
using wendle::database::fullOutFields;
using wendle::database::fullOutValues;
using wendle::database::oldFullOutFields;
using wendle::database::oldFullOutValues;
using wendle::database::RowValues;
using wendle::database::Settings;
using wendle::database::Statement;
using wendle::database::TableRewrite;
using wendle::database::Transaction;
using wendle::database::writeFailureReason;
using wendle::platform::InputFile;
using wendle::platform::quotedPath;
namespace table = wendle::database::table;

namespace wendle::update {
namespace {

// The engine here overwrites every page it frees. The pages of a replaced table hold only
// what the rebuild is about to write again, encrypted, and overwriting them would save each
// one to the rollback journal first: more work than filling the new table. Off for the
// rebuild, as it was afterwards.
class PagesFreedAsTheyAre {
public:
    explicit PagesFreedAsTheyAre(Database& db) : m_db(db) {
        Statement st(db, "PRAGMA secure_delete");
        m_was = st.step() && st.int64(0) != 0;
        m_db.exec("PRAGMA secure_delete = 0");
    }
    ~PagesFreedAsTheyAre() {
        if (m_was) {
            try {
                m_db.exec("PRAGMA secure_delete = 1");
            } catch (const DbError&) {
                // Only a setting of this connection: nothing to undo in the file.
            }
        }
    }
    PagesFreedAsTheyAre(const PagesFreedAsTheyAre&) = delete;
    PagesFreedAsTheyAre& operator=(const PagesFreedAsTheyAre&) = delete;

private:
    Database& m_db;
    bool m_was = false;
};

// The error policy: a failed step is passed to the callback, which says whether to go on.
class ErrorPolicy {
public:
    explicit ErrorPolicy(const UpdateCallbacks& callbacks) : m_callbacks(callbacks) {}
    void passOver(const QString& message) const {
        if (!m_callbacks.error || !m_callbacks.error(message)) {
            throw UpdateAborted(message);
        }
    }
    // True when the write went through; a failed one is passed over.
    bool wrote(const std::optional<DbError>& failure) const {
        if (failure) {
            passOver(failure->message());
            return false;
        }
        return true;
    }

private:
    const UpdateCallbacks& m_callbacks;
};

// The table a document rebuilds, and how.
struct Target {
    QString table;
    QStringList fields;
    // FULL OUT's: the change set in LAST UPDATE CHANGES and the history; none for OLD FULL OUT
    const UpdateOptions* trackChanges;
};

// An entry's row as its table stores it.
void entryRow(DocumentScan::Kind kind, const ScanEntry& entry, RowValues& row) {
    if (kind == DocumentScan::Kind::Old) {
        oldFullOutValues(buildOldPatchRecord(entry.lines, entry.carriesReplacement), row);
    } else {
        buildPatchRow(entry.lines, entry.carriesReplacement, row);
    }
}

// The run's progress callbacks as one, for the rows as they arrive.
RowsAhead::Progress rowProgress(const UpdateCallbacks& callbacks, size_t documentSize) {
    if (!callbacks.progress && !callbacks.documentRead) {
        return {};
    }
    return [&callbacks, documentSize](int passes, size_t bytesRead) {
        if (callbacks.progress) {
            callbacks.progress(passes);
        }
        if (callbacks.documentRead) {
            callbacks.documentRead(bytesRead, documentSize);
        }
    };
}

// Brings the table to the summary record and the document's entries, and for FULL OUT
// stores the change set, all in one transaction.
UpdateOutcome rebuildInTransaction(Database& db, DocumentScan& scan, size_t documentSize,
                                   const Target& target, const RowValues& summary,
                                   const UpdateOptions& options, const UpdateCallbacks& callbacks) {
    // The entries are read and built meanwhile, from the start.
    RowsAhead rows(scan, [kind = scan.kind()](const ScanEntry& entry, RowValues& row) {
        entryRow(kind, entry, row);
    });
    PagesFreedAsTheyAre pagesFreed(db);
    Transaction tx(db);
    std::optional<ChangeTracker> tracker;
    std::optional<HistoryWriter> history;
    if (target.trackChanges) {
        tracker.emplace();
        history.emplace(db, target.trackChanges->historyUpdates);
    }
    TableRewrite table(db, target.table, target.fields);
    while (const RowValues* old = table.nextOldRow()) {
        if (tracker) {
            tracker->addOld(*old);
        }
    }
    if (tracker) {
        tracker->startComparing(db, scan.date().found ? scan.date().date : QString());
    }
    const ErrorPolicy errors(callbacks);
    const auto put = [&](const RowValues& row) {
        if (!errors.wrote(table.put(row))) {
            return false;
        }
        if (tracker) {
            tracker->compare(row);
        }
        return true;
    };
    put(summary);

    UpdateOutcome outcome;
    outcome.date = scan.date();
    const RowsAhead::Progress progress = rowProgress(callbacks, documentSize);
    int entries = 0;
    while (const RowValues* row = rows.next(progress)) {
        if (++entries > options.maxEntries) {
            throw DocumentTooLarge::entries(options.maxEntries);  // rolls the run back
        }
        outcome.recordsStored += put(*row) ? 1 : 0;
    }
    outcome.scan = rows.result();
    if (outcome.scan.records == 0) {
        throw NoPatchEntries();
    }
    // Each line read past the end was an error of its own; the entry is kept with the
    // missing lines empty.
    for (int i = 0; i < outcome.scan.missingLines; ++i) {
        errors.passOver(kInputPastEnd);
    }
    errors.wrote(table.finish());
    if (tracker) {
        outcome.changes = tracker->finish();
        history->record(*outcome.changes, target.trackChanges->now);
    }
    tx.commit();
    return outcome;
}

UpdateOutcome rebuild(Database& db, DocumentScan& scan, size_t documentSize, const Target& target,
                      const RowValues& summary, const UpdateOptions& options,
                      const UpdateCallbacks& callbacks) {
    try {
        return rebuildInTransaction(db, scan, documentSize, target, summary, options, callbacks);
    } catch (const DbError& e) {
        throw UpdateFailed(e, db.path());  // the transaction is rolled back by now
    }
}

// 10000000 as "10,000,000", whatever the user's locale.
QString grouped(qint64 number) {
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(number);
}

}  // namespace

DocumentTooLarge DocumentTooLarge::bytes(const QString& path, qint64 limit) {
    const QString size = limit % (qint64(1) << 30) == 0
                             ? QStringLiteral("%1 GiB").arg(limit >> 30)
                             : QStringLiteral("%1 bytes").arg(grouped(limit));
    return DocumentTooLarge(
        QStringLiteral("The document '%1' is larger than %2, the most the update reads; "
                       "nothing was imported.")
            .arg(path, size));
}

DocumentTooLarge DocumentTooLarge::entries(int limit) {
    return DocumentTooLarge(QStringLiteral("The document holds more than %1 patch entries, the "
                                           "most the update takes; nothing was imported.")
                                .arg(grouped(limit)));
}

QByteArray readPatchDocument(const QString& path) {
    InputFile file(path);
    if (file.size() > kMaxDocumentBytes) {
        throw DocumentTooLarge::bytes(path, kMaxDocumentBytes);
    }
    return file.readAll();
}

UpdateFailed::UpdateFailed(const DbError& cause, const QString& database)
    : UpdateAborted(QStringLiteral("The update of '%1' did not happen: %2.")
                        .arg(quotedPath(database), writeFailureReason(cause, database)),
                    cause.code()),
      m_reason(cause.message()) {}

UpdateOptions updateOptions(const Settings& settings) {
    UpdateOptions options;
    options.supportPageAddress = settings.supportPageAddress();
    QString problem;
    const std::optional<int> kept = settings.changeHistoryUpdates(
        kHistoryUpdatesDefault, kHistoryUpdatesMin, kHistoryUpdatesMax, problem);
    if (!kept) {
        throw BadSetting(problem);
    }
    options.historyUpdates = *kept;
    return options;
}

UpdateOutcome rebuildFullOut(Database& db, std::string_view document, const UpdateOptions& options,
                             const UpdateCallbacks& callbacks) {
    if (options.historyUpdates < kHistoryUpdatesMin ||
        options.historyUpdates > kHistoryUpdatesMax) {
        throw BadSetting(QStringLiteral("The setting ChangeHistoryUpdates is %1: it must be "
                                        "from %2 to %3.")
                             .arg(options.historyUpdates)
                             .arg(kHistoryUpdatesMin)
                             .arg(kHistoryUpdatesMax));
    }
    DocumentScan scan(document);
    RowValues summary;
    fullOutValues(buildSummaryRecord(scan.date(), options.today, options.supportPageAddress),
                  summary);
    return rebuild(db, scan, document.size(), {table::FullOut, fullOutFields(), &options}, summary,
                   options, callbacks);
}

UpdateOutcome rebuildOldFullOut(Database& db, std::string_view document,
                                const UpdateOptions& options, const UpdateCallbacks& callbacks) {
    DocumentScan scan(document, DocumentScan::Kind::Old);
    if (!scan.date().found) {
        throw UpdateAborted(QStringLiteral(
            "The document has no date line in its first four lines; nothing was imported."));
    }
    RowValues summary;
    oldFullOutValues(buildOldSummaryRecord(scan.date()), summary);
    return rebuild(db, scan, document.size(), {table::OldFullOut, oldFullOutFields(), nullptr},
                   summary, options, callbacks);
}

}  // namespace wendle::update
