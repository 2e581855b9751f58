#include "update/UpdateRun.h"

#include "database/DbError.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "database/TableRewrite.h"
#include "database/TableWriter.h"
#include "update/ChangeTracker.h"
#include "update/DocumentReader.h"
#include "update/RowsAhead.h"
#include "update/SummaryRecord.h"

namespace wendle::update {
namespace {

// Two settings of the connection for the length of the run, put back afterwards.
//
// The engine here overwrites every page it frees. The pages of a replaced table hold only
// what the rebuild is about to write again, encrypted, and overwriting them would save each
// one to the rollback journal first: more work than filling the new table. Off for the
// rebuild, as it was afterwards.
//
// The page cache keeps every page read or written until it is full. The run reads each old
// page once and writes each new one once, so a large cache only costs memory (and the time
// to fault it in): a small one keeps the run's memory flat, and written pages go to the
// file as the cache fills, after the journal is safely on disk, as at the commit.
class RunSettings {
public:
    explicit RunSettings(Database& db) : m_db(db) {
        m_secureDelete = pragma("secure_delete") != 0;
        m_cacheSize = pragma("cache_size");
        m_db.exec("PRAGMA secure_delete = 0");
        m_db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(kRunCachePages));
    }
    ~RunSettings() {
        try {
            m_db.exec(QStringLiteral("PRAGMA cache_size = %1").arg(m_cacheSize));
            if (m_secureDelete) {
                m_db.exec("PRAGMA secure_delete = 1");
            }
        } catch (const DbError&) {
            // Only settings of this connection: nothing to undo in the file.
        }
    }
    RunSettings(const RunSettings&) = delete;
    RunSettings& operator=(const RunSettings&) = delete;

private:
    static constexpr int kRunCachePages = 2000;

    int64_t pragma(const char* name) {
        Statement st(m_db, QStringLiteral("PRAGMA %1").arg(QLatin1String(name)));
        return st.step() ? st.int64(0) : 0;
    }

    Database& m_db;
    bool m_secureDelete = false;
    int64_t m_cacheSize = 0;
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
    bool trackChanges;  // FULL OUT's change set in LAST UPDATE CHANGES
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
                                   const UpdateCallbacks& callbacks) {
    // The entries are read and built meanwhile, from the start.
    RowsAhead rows(scan, [kind = scan.kind()](const ScanEntry& entry, RowValues& row) {
        entryRow(kind, entry, row);
    });
    RunSettings settings(db);
    Transaction tx(db);
    std::optional<ChangeTracker> tracker;
    if (target.trackChanges) {
        tracker.emplace();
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
    while (const RowValues* row = rows.next(progress)) {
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
    }
    tx.commit();
    return outcome;
}

UpdateOutcome rebuild(Database& db, DocumentScan& scan, size_t documentSize, const Target& target,
                      const RowValues& summary, const UpdateCallbacks& callbacks) {
    try {
        return rebuildInTransaction(db, scan, documentSize, target, summary, callbacks);
    } catch (const DbError& e) {
        throw UpdateFailed(e);  // the transaction is rolled back by now
    }
}

}  // namespace

UpdateFailed::UpdateFailed(const DbError& cause)
    : UpdateAborted(QStringLiteral("The update did not happen: %1.").arg(cause.message()),
                    cause.code()),
      m_reason(cause.message()) {}

UpdateOutcome rebuildFullOut(Database& db, std::string_view document, const UpdateOptions& options,
                             const UpdateCallbacks& callbacks) {
    DocumentScan scan(document);
    RowValues summary;
    fullOutValues(buildSummaryRecord(scan.date(), options.today, options.supportPageAddress),
                  summary);
    return rebuild(db, scan, document.size(), {table::FullOut, fullOutFields(), true}, summary,
                   callbacks);
}

UpdateOutcome rebuildOldFullOut(Database& db, std::string_view document,
                                const UpdateCallbacks& callbacks) {
    DocumentScan scan(document, DocumentScan::Kind::Old);
    if (!scan.date().found) {
        throw UpdateAborted(QStringLiteral(
            "The document has no date line in its first four lines; nothing was imported."));
    }
    RowValues summary;
    oldFullOutValues(buildOldSummaryRecord(scan.date()), summary);
    return rebuild(db, scan, document.size(), {table::OldFullOut, oldFullOutFields(), false},
                   summary, callbacks);
}

}  // namespace wendle::update
