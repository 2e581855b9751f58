#include "update/UpdateRun.h"

#include "database/DbError.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "database/TableWriter.h"
#include "update/SummaryRecord.h"

namespace wendle::update {
namespace {

// Stores records and passes failed ones to the error policy.
template <typename Record>
class Storer {
public:
    Storer(Database& db, const QString& table, const QStringList& fields,
           QStringList (*values)(const Record&), const UpdateCallbacks& callbacks)
        : m_writer(db, table, fields), m_values(values), m_callbacks(callbacks) {}

    void store(const Record& record) {
        try {
            m_writer.write(m_values(record));
            ++m_stored;
        } catch (const DbError& e) {
            passOver(e.message());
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
    QStringList (*m_values)(const Record&);
    const UpdateCallbacks& m_callbacks;
    int m_stored = 0;
};

void emptyTable(Database& db, const QString& table) {
    db.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table));
}

template <typename Record>
void reportMissingLines(const ScanResult& scan, Storer<Record>& storer) {
    // Each line read past the end was an error of its own; the entry is kept with the
    // missing lines empty.
    for (int i = 0; i < scan.missingLines; ++i) {
        storer.passOver(kInputPastEnd);
    }
}

// Empties the table and stores the summary record and the entries, all in one transaction.
template <typename Record, typename Run>
UpdateOutcome rebuild(Database& db, DocumentScan& scan, const QString& table,
                      const QStringList& fields, QStringList (*values)(const Record&),
                      const Record& summary, Run run, const UpdateCallbacks& callbacks) {
    Transaction tx(db);
    emptyTable(db, table);
    Storer<Record> storer(db, table, fields, values, callbacks);
    storer.store(summary);
    const int stored = storer.stored();
    UpdateOutcome outcome;
    outcome.date = scan.date();
    outcome.scan = run([&](const Record& r) { storer.store(r); });
    reportMissingLines(outcome.scan, storer);
    outcome.recordsStored = storer.stored() - stored;
    tx.commit();
    return outcome;
}

}  // namespace

UpdateOutcome rebuildFullOut(Database& db, std::string_view document, const UpdateOptions& options,
                             const UpdateCallbacks& callbacks) {
    DocumentScan scan(document);
    return rebuild<PatchRecord>(
        db, scan, table::FullOut, fullOutFields(), &fullOutValues,
        buildSummaryRecord(scan.date(), options.today, options.supportPageAddress),
        [&](const StoreFn& store) { return scan.run(store, callbacks.progress); }, callbacks);
}

UpdateOutcome rebuildOldFullOut(Database& db, std::string_view document,
                                const UpdateCallbacks& callbacks) {
    DocumentScan scan(document);
    if (!scan.date().found) {
        throw UpdateAborted(QStringLiteral(
            "The document has no date line in its first four lines; nothing was imported."));
    }
    return rebuild<OldPatchRecord>(
        db, scan, table::OldFullOut, oldFullOutFields(), &oldFullOutValues,
        buildOldSummaryRecord(scan.date()),
        [&](const StoreOldFn& store) { return scan.runOld(store, callbacks.progress); }, callbacks);
}

}  // namespace wendle::update
