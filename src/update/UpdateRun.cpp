#include "update/UpdateRun.h"

#include "database/DbError.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "database/TableWriter.h"
#include "update/SummaryRecord.h"

namespace wendle::update {
namespace {

QByteArray sql(const QString& text) { return text.toUtf8(); }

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

// The new rows go into a fresh table with the old one's columns, which replaces the old one
// at the end, inside the caller's transaction. Emptying the table in place would make the
// journal save every page of it before the new rows could reuse them; a fresh table takes
// pages that were free when the transaction began, or new ones, which need no saving, and
// dropping the old table afterwards only frees its pages.
class FreshTable {
public:
    FreshTable(Database& db, const QString& table)
        : m_db(db), m_table(table), m_fresh(table + QStringLiteral(" (rebuilt)")) {
        m_db.exec(sql(QStringLiteral("CREATE TABLE ") + quoteIdentifier(m_fresh) +
                      QStringLiteral(" AS SELECT * FROM ") + quoteIdentifier(m_table) +
                      QStringLiteral(" WHERE 0"))
                      .constData());
    }
    const QString& name() const { return m_fresh; }
    void replaceOld() {
        m_db.exec(sql(QStringLiteral("DROP TABLE ") + quoteIdentifier(m_table)).constData());
        m_db.exec(sql(QStringLiteral("ALTER TABLE ") + quoteIdentifier(m_fresh) +
                      QStringLiteral(" RENAME TO ") + quoteIdentifier(m_table))
                      .constData());
    }

private:
    Database& m_db;
    QString m_table;
    QString m_fresh;
};

// Stores records and passes failed ones to the error policy. Each stored row also goes to
// the change tracker, when there is one.
template <typename Record>
class Storer {
public:
    Storer(Database& db, const QString& table, const QStringList& fields,
           void (*values)(const Record&, RowValues&), ChangeTracker* tracker,
           const UpdateCallbacks& callbacks)
        : m_writer(db, table, fields),
          m_values(values),
          m_tracker(tracker),
          m_callbacks(callbacks) {}

    void store(const Record& record) {
        try {
            m_values(record, m_row);
            m_writer.write(m_row);
            ++m_stored;
        } catch (const DbError& e) {
            passOver(e.message());
            return;
        }
        if (m_tracker != nullptr) {
            m_tracker->compare(m_row);
        }
    }
    void passOver(const QString& message) {
        if (!m_callbacks.error || !m_callbacks.error(message)) {
            throw UpdateAborted(message);
        }
    }
    int stored() const { return m_stored; }

private:
    TableWriter m_writer;
    RowValues m_row;
    void (*m_values)(const Record&, RowValues&);
    ChangeTracker* m_tracker;
    const UpdateCallbacks& m_callbacks;
    int m_stored = 0;
};

template <typename Record>
void reportMissingLines(const ScanResult& scan, Storer<Record>& storer) {
    // Each line read past the end was an error of its own; the entry is kept with the
    // missing lines empty.
    for (int i = 0; i < scan.missingLines; ++i) {
        storer.passOver(kInputPastEnd);
    }
}

struct TargetTable {
    QString table;
    QStringList fields;
};

// Fills a fresh table with the summary record and the entries and puts it in place of the
// old one; for FULL OUT also stores the change set. All in one transaction.
template <typename Record, typename Run>
UpdateOutcome rebuild(Database& db, DocumentScan& scan, const TargetTable& target,
                      void (*values)(const Record&, RowValues&), const Record& summary, Run run,
                      bool trackChanges, const UpdateCallbacks& callbacks) {
    PagesFreedAsTheyAre pagesFreed(db);
    Transaction tx(db);
    std::optional<ChangeTracker> tracker;
    if (trackChanges) {
        tracker.emplace(db);
    }
    FreshTable fresh(db, target.table);
    Storer<Record> storer(db, fresh.name(), target.fields, values, tracker ? &*tracker : nullptr,
                          callbacks);
    storer.store(summary);
    const int stored = storer.stored();
    UpdateOutcome outcome;
    outcome.date = scan.date();
    outcome.scan = run([&](const Record& r) { storer.store(r); });
    if (outcome.scan.records == 0) {
        throw NoPatchEntries();
    }
    reportMissingLines(outcome.scan, storer);
    outcome.recordsStored = storer.stored() - stored;
    if (tracker) {
        // The removed rows are read from the old table, so before it goes.
        outcome.changes = tracker->finish(scan.date().found ? scan.date().date : QString());
    }
    fresh.replaceOld();
    if (outcome.changes) {
        storeChangeSet(db, *outcome.changes);
    }
    tx.commit();
    return outcome;
}

}  // namespace

UpdateOutcome rebuildFullOut(Database& db, std::string_view document, const UpdateOptions& options,
                             const UpdateCallbacks& callbacks) {
    DocumentScan scan(document);
    return rebuild<PatchRecord>(
        db, scan, {table::FullOut, fullOutFields()}, &fullOutValues,
        buildSummaryRecord(scan.date(), options.today, options.supportPageAddress),
        [&](const StoreFn& store) { return scan.run(store, callbacks.progress); }, true, callbacks);
}

UpdateOutcome rebuildOldFullOut(Database& db, std::string_view document,
                                const UpdateCallbacks& callbacks) {
    DocumentScan scan(document);
    if (!scan.date().found) {
        throw UpdateAborted(QStringLiteral(
            "The document has no date line in its first four lines; nothing was imported."));
    }
    return rebuild<OldPatchRecord>(
        db, scan, {table::OldFullOut, oldFullOutFields()}, &oldFullOutValues,
        buildOldSummaryRecord(scan.date()),
        [&](const StoreOldFn& store) { return scan.runOld(store, callbacks.progress); }, false,
        callbacks);
}

}  // namespace wendle::update
