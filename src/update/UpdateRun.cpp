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
    db.exec((QStringLiteral("DELETE FROM ") + quoteIdentifier(table)).toUtf8().constData());
}

template <typename Record>
void reportMissingLines(const ScanResult& scan, Storer<Record>& storer) {
    // Each line read past the end was an error of its own; the entry is kept with the
    // missing lines empty.
    for (int i = 0; i < scan.missingLines; ++i) {
        storer.passOver(kInputPastEnd);
    }
}

}  // namespace

UpdateOutcome rebuildFullOut(Database& db, std::string_view document, const UpdateOptions& options,
                             const UpdateCallbacks& callbacks) {
    DocumentScan scan(document);
    Transaction tx(db);
    emptyTable(db, table::FullOut);
    Storer<PatchRecord> storer(db, table::FullOut, fullOutFields(), &fullOutValues, callbacks);
    storer.store(buildSummaryRecord(scan.date(), options.today, options.supportPageAddress));
    const int summary = storer.stored();
    UpdateOutcome outcome;
    outcome.date = scan.date();
    outcome.scan = scan.run([&](const PatchRecord& r) { storer.store(r); }, callbacks.progress);
    reportMissingLines(outcome.scan, storer);
    outcome.recordsStored = storer.stored() - summary;
    tx.commit();
    return outcome;
}

UpdateOutcome rebuildOldFullOut(Database& db, std::string_view document,
                                const UpdateCallbacks& callbacks) {
    DocumentScan scan(document);
    if (!scan.date().found) {
        throw UpdateAborted(QStringLiteral(
            "The document has no date line in its first four lines; nothing was imported."));
    }
    Transaction tx(db);
    emptyTable(db, table::OldFullOut);
    Storer<OldPatchRecord> storer(db, table::OldFullOut, oldFullOutFields(), &oldFullOutValues,
                                  callbacks);
    storer.store(buildOldSummaryRecord(scan.date()));
    const int summary = storer.stored();
    UpdateOutcome outcome;
    outcome.date = scan.date();
    outcome.scan = scan.runOld([&](const OldPatchRecord& r) { storer.store(r); }, callbacks.progress);
    reportMissingLines(outcome.scan, storer);
    outcome.recordsStored = storer.stored() - summary;
    tx.commit();
    return outcome;
}

}  // namespace wendle::update
