#include "update/UpdateRun.h"

#include "database/DbError.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "database/TableWriter.h"
#include "update/DocumentReader.h"
#include "update/SummaryRecord.h"

namespace wendle::update {
namespace {

QByteArray sql(const QString& text) { return text.toUtf8(); }

void bindRow(Statement& st, const RowValues& row, int fields) {
    for (int i = 0; i < fields; ++i) {
        if (const auto value = row.at(i)) {
            st.bindStatic(i + 1, *value);
        } else {
            st.bindNull(i + 1);
        }
    }
}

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

// The error policy: a failed step is passed to the callback, which says whether to go on.
class ErrorPolicy {
public:
    explicit ErrorPolicy(const UpdateCallbacks& callbacks) : m_callbacks(callbacks) {}
    void passOver(const QString& message) const {
        if (!m_callbacks.error || !m_callbacks.error(message)) {
            throw UpdateAborted(message);
        }
    }
    // Runs one write; false when it failed and was passed over. A failure that ended the
    // transaction is never passed over: every row written after it would stand on its own,
    // beside rows of the old table.
    template <typename Write>
    bool attempt(Write write) const {
        try {
            write();
            return true;
        } catch (const TransactionEnded&) {
            throw;
        } catch (const DbError& e) {
            passOver(e.message());
            return false;
        }
    }

private:
    const UpdateCallbacks& m_callbacks;
};

struct TargetTable {
    QString table;
    QStringList fields;
};

// What a row holds, as two 64-bit hashes of its values: rows that hash alike hold the same
// values (a chance collision of both is far below one in 2^64).
struct RowHash {
    uint64_t a = 0;
    uint64_t b = 0;
    bool operator==(const RowHash&) const = default;
};

RowHash hashRow(const RowValues& row, int fields, std::string& scratch) {
    scratch.clear();
    for (int i = 0; i < fields; ++i) {
        const auto value = row.at(i);
        // A mark and the length before each value keep "no value", the empty text and the
        // boundaries between values apart.
        scratch += value ? '\1' : '\0';
        const auto length = static_cast<uint32_t>(value ? value->size() : 0);
        scratch.append(reinterpret_cast<const char*>(&length), sizeof length);
        if (value) {
            scratch.append(*value);
        }
    }
    RowHash h;
    h.a = std::hash<std::string>()(scratch);
    // The second over the values and the first hash: a different input for each row pair
    // that the first confuses.
    scratch.append(reinterpret_cast<const char*>(&h.a), sizeof h.a);
    h.b = std::hash<std::string>()(scratch);
    return h;
}

struct OldRow {
    int64_t rowid;
    RowHash hash;
};

// Reads the table as it stands: each row's id and hash, and the rows themselves to the
// change tracker when there is one. True when the table's columns are exactly the fields,
// so that a row can be rewritten where it stands.
bool readTable(Database& db, const TargetTable& target, std::vector<OldRow>& rows,
               ChangeTracker* tracker) {
    Statement layout(db, sql(QStringLiteral("SELECT * FROM ") + quoteIdentifier(target.table) +
                             QStringLiteral(" LIMIT 0"))
                             .toStdString());
    QStringList columns;
    for (int c = 0; c < layout.columnCount(); ++c) {
        columns << layout.columnName(c);
    }
    Statement all(db, sql(QStringLiteral("SELECT rowid, ") + quoteIdentifiers(target.fields) +
                          QStringLiteral(" FROM ") + quoteIdentifier(target.table) +
                          QStringLiteral(" ORDER BY rowid"))
                          .toStdString());
    const int width = static_cast<int>(target.fields.size());
    RowValues row;
    std::string scratch;
    rows.reserve(1 << 15);
    while (all.step()) {
        row.clear();
        for (int c = 1; c <= width; ++c) {
            if (all.isNull(c)) {
                row.addNull();
            } else {
                row.addUtf8(all.utf8(c));
            }
        }
        rows.push_back({all.int64(0), hashRow(row, width, scratch)});
        if (tracker != nullptr) {
            tracker->addOld(row);
        }
    }
    return columns == target.fields;
}

// Brings the table to the new rows, one row at a time in table order. It starts by rewriting
// in place only the rows that differ from the row at the same place, so an update that
// changes a few hundred patches journals and encrypts a few hundred pages rather than the
// whole table. Once an eighth of the rows differ, a fresh table is cheaper (several rows to a
// page, nothing journaled): the rows so far are copied into one, which takes the old table's
// place at the end.
class TableRewrite {
public:
    TableRewrite(Database& db, const TargetTable& target, std::vector<OldRow> old, bool sameLayout,
                 const ErrorPolicy& errors)
        : m_db(db),
          m_target(target),
          m_old(std::move(old)),
          m_limit(m_old.size() / 8),
          m_errors(errors),
          m_width(static_cast<int>(target.fields.size())) {
        if (!sameLayout || m_old.empty()) {
            startFresh(0);
            return;
        }
        QStringList assignments;
        for (int i = 0; i < m_width; ++i) {
            assignments << quoteIdentifier(target.fields.at(i)) +
                               QStringLiteral(" = ?%1").arg(i + 1);
        }
        m_update.emplace(m_db,
                         sql(QStringLiteral("UPDATE ") + quoteIdentifier(target.table) +
                             QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
                             QStringLiteral(" WHERE rowid = ?%1").arg(m_width + 1))
                             .toStdString());
        m_writer.emplace(m_db, target.table, target.fields);
    }

    // The next row of the table; false when its write failed and was passed over.
    bool put(const RowValues& row) {
        const size_t at = m_next++;
        if (!m_fresh) {
            const bool inPlace = at < m_old.size();
            if (inPlace && hashRow(row, m_width, m_scratch) == m_old[at].hash) {
                return true;  // as it is
            }
            if (++m_rewritten <= m_limit) {
                return m_errors.attempt([&] {
                    if (inPlace) {
                        bindRow(*m_update, row, m_width);
                        m_update->bind(m_width + 1, m_old[at].rowid);
                        m_update->step();
                        m_update->reset();
                    } else {
                        m_writer->write(row);  // appended after every old row
                    }
                });
            }
            startFresh(at);
        }
        return m_errors.attempt([&] { m_writer->write(row); });
    }

    void finish() {
        if (!m_fresh && m_next < m_old.size()) {
            if (m_rewritten + (m_old.size() - m_next) <= m_limit) {
                m_errors.attempt([&] {
                    Statement remove(
                        m_db, sql(QStringLiteral("DELETE FROM ") + quoteIdentifier(m_target.table) +
                                  QStringLiteral(" WHERE rowid >= ?1"))
                                  .toStdString());
                    remove.bind(1, m_old[m_next].rowid);
                    remove.step();
                });
                return;
            }
            startFresh(m_next);
        }
        if (m_fresh) {
            m_writer.reset();  // no statement may hold the old table while it goes
            m_update.reset();
            m_fresh->replaceOld();
        }
    }

private:
    // From here on rows go into a fresh table, which first gets the rows put so far.
    void startFresh(size_t rowsSoFar) {
        m_update.reset();
        m_writer.reset();
        m_fresh.emplace(m_db, m_target.table);
        if (rowsSoFar > 0) {
            const QString columns = quoteIdentifiers(m_target.fields);
            Statement copy(
                m_db, sql(QStringLiteral("INSERT INTO ") + quoteIdentifier(m_fresh->name()) +
                          QStringLiteral(" (") + columns + QStringLiteral(") SELECT ") + columns +
                          QStringLiteral(" FROM ") + quoteIdentifier(m_target.table) +
                          QStringLiteral(" ORDER BY rowid LIMIT ?1"))
                          .toStdString());
            copy.bind(1, static_cast<int64_t>(rowsSoFar));
            copy.step();
        }
        m_writer.emplace(m_db, m_fresh->name(), m_target.fields);
    }

    Database& m_db;
    const TargetTable& m_target;
    std::vector<OldRow> m_old;
    size_t m_limit;
    const ErrorPolicy& m_errors;
    int m_width;
    size_t m_next = 0;
    size_t m_rewritten = 0;
    std::optional<FreshTable> m_fresh;
    std::optional<Statement> m_update;
    std::optional<TableWriter> m_writer;
    std::string m_scratch;
};

using PutRow = std::function<void(const RowValues&)>;

// Brings the table to the summary record and the entries, and for FULL OUT stores the
// change set, all in one transaction. run reads the document, putting each entry's row.
UpdateOutcome rebuildInTransaction(Database& db, const DocumentDate& date,
                                   const TargetTable& target, const RowValues& summary,
                                   const std::function<ScanResult(const PutRow&)>& run,
                                   bool trackChanges, const UpdateCallbacks& callbacks) {
    PagesFreedAsTheyAre pagesFreed(db);
    Transaction tx(db);
    std::optional<ChangeTracker> tracker;
    if (trackChanges) {
        tracker.emplace();
    }
    std::vector<OldRow> old;
    const bool sameLayout = readTable(db, target, old, tracker ? &*tracker : nullptr);
    if (tracker) {
        tracker->startComparing();
    }
    const ErrorPolicy errors(callbacks);
    TableRewrite table(db, target, std::move(old), sameLayout, errors);
    int stored = 0;
    const auto put = [&](const RowValues& row, bool entry) {
        if (table.put(row)) {
            stored += entry ? 1 : 0;
            if (tracker) {
                tracker->compare(row);
            }
        }
    };
    put(summary, false);
    UpdateOutcome outcome;
    outcome.date = date;
    outcome.scan = run([&](const RowValues& row) { put(row, true); });
    if (outcome.scan.records == 0) {
        throw NoPatchEntries();
    }
    // Each line read past the end was an error of its own; the entry is kept with the
    // missing lines empty.
    for (int i = 0; i < outcome.scan.missingLines; ++i) {
        errors.passOver(kInputPastEnd);
    }
    table.finish();
    outcome.recordsStored = stored;
    if (tracker) {
        outcome.changes = tracker->finish(date.found ? date.date : QString());
        storeChangeSet(db, *outcome.changes);
    }
    tx.commit();
    return outcome;
}

// The run's progress callbacks as one for the scan.
ProgressFn scanProgress(const UpdateCallbacks& callbacks, const DocumentScan& scan,
                        size_t documentSize) {
    if (!callbacks.progress && !callbacks.documentRead) {
        return {};
    }
    return [&callbacks, &scan, documentSize](int passes) {
        if (callbacks.progress) {
            callbacks.progress(passes);
        }
        if (callbacks.documentRead) {
            callbacks.documentRead(scan.bytesRead(), documentSize);
        }
    };
}

UpdateOutcome rebuild(Database& db, const DocumentDate& date, const TargetTable& target,
                      const RowValues& summary, const std::function<ScanResult(const PutRow&)>& run,
                      bool trackChanges, const UpdateCallbacks& callbacks) {
    try {
        return rebuildInTransaction(db, date, target, summary, run, trackChanges, callbacks);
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
    RowValues row;
    return rebuild(
        db, scan.date(), {table::FullOut, fullOutFields()}, summary,
        [&](const PutRow& put) {
            return scan.runEntries(
                [&](const std::array<std::string_view, 4>& lines, bool carriesReplacement) {
                    buildPatchRow(lines, carriesReplacement, row);
                    put(row);
                },
                scanProgress(callbacks, scan, document.size()));
        },
        true, callbacks);
}

UpdateOutcome rebuildOldFullOut(Database& db, std::string_view document,
                                const UpdateCallbacks& callbacks) {
    DocumentScan scan(document);
    if (!scan.date().found) {
        throw UpdateAborted(QStringLiteral(
            "The document has no date line in its first four lines; nothing was imported."));
    }
    RowValues summary;
    oldFullOutValues(buildOldSummaryRecord(scan.date()), summary);
    RowValues row;
    return rebuild(
        db, scan.date(), {table::OldFullOut, oldFullOutFields()}, summary,
        [&](const PutRow& put) {
            return scan.runOld(
                [&](const OldPatchRecord& r) {
                    oldFullOutValues(r, row);
                    put(row);
                },
                scanProgress(callbacks, scan, document.size()));
        },
        false, callbacks);
}

}  // namespace wendle::update
