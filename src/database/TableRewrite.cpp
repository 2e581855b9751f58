#include "database/TableRewrite.h"

#include <functional>

namespace wendle::database {
namespace {

void bindRow(Statement& st, const RowValues& row, int fields) {
    for (int i = 0; i < fields; ++i) {
        if (const auto value = row.at(i)) {
            st.bindStatic(i + 1, *value);
        } else {
            st.bindNull(i + 1);
        }
    }
}

// Runs one write; the error when it failed. A failure that ended the transaction is thrown:
// every row written after it would stand on its own, beside rows of the old table.
template <typename Write>
std::optional<DbError> attempt(Write write) {
    try {
        write();
        return std::nullopt;
    } catch (const TransactionEnded&) {
        throw;
    } catch (const DbError& e) {
        return e;
    }
}

}  // namespace

// The new rows go into a fresh table with the old one's columns, which replaces the old one
// at the end, inside the caller's transaction. Emptying the table in place would make the
// journal save every page of it before the new rows could reuse them; a fresh table takes
// pages that were free when the transaction began, or new ones, which need no saving, and
// dropping the old table afterwards only frees its pages.
class TableRewrite::FreshTable {
public:
    FreshTable(Database& db, const QString& table)
        : m_db(db), m_table(table), m_fresh(table + QStringLiteral(" (rebuilt)")) {
        m_db.exec(QStringLiteral("CREATE TABLE ") + quoteIdentifier(m_fresh) +
                  QStringLiteral(" AS SELECT * FROM ") + quoteIdentifier(m_table) +
                  QStringLiteral(" WHERE 0"));
    }
    const QString& name() const { return m_fresh; }
    void replaceOld() {
        m_db.exec(QStringLiteral("DROP TABLE ") + quoteIdentifier(m_table));
        m_db.exec(QStringLiteral("ALTER TABLE ") + quoteIdentifier(m_fresh) +
                  QStringLiteral(" RENAME TO ") + quoteIdentifier(m_table));
    }

private:
    Database& m_db;
    QString m_table;
    QString m_fresh;
};

TableRewrite::TableRewrite(Database& db, const QString& table, const QStringList& fields)
    : m_db(db), m_table(table), m_fields(fields), m_width(static_cast<int>(fields.size())) {
    Statement layout(
        db, QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) + QStringLiteral(" LIMIT 0"));
    QStringList columns;
    for (int c = 0; c < layout.columnCount(); ++c) {
        columns << layout.columnName(c);
    }
    // Only then can a row be rewritten where it stands.
    m_sameLayout = columns == fields;
    m_oldRows.emplace(db, QStringLiteral("SELECT rowid, ") + quoteIdentifiers(fields) +
                              QStringLiteral(" FROM ") + quoteIdentifier(table) +
                              QStringLiteral(" ORDER BY rowid"));
    m_old.reserve(1 << 15);
}

TableRewrite::~TableRewrite() = default;

const RowValues* TableRewrite::nextOldRow() {
    if (!m_oldRows) {
        return nullptr;
    }
    if (!m_oldRows->step()) {
        startWriting();
        return nullptr;
    }
    m_oldRow.clear();
    for (int c = 1; c <= m_width; ++c) {
        if (const auto value = m_oldRows->value(c)) {
            m_oldRow.addUtf8(*value);
        } else {
            m_oldRow.addNull();
        }
    }
    m_old.push_back({m_oldRows->int64(0), hashRow(m_oldRow)});
    return &m_oldRow;
}

// What a row holds, as two 64-bit hashes of its values: rows that hash alike hold the same
// values (a chance collision of both is far below one in 2^64).
TableRewrite::RowHash TableRewrite::hashRow(const RowValues& row) {
    std::string& scratch = m_scratch;
    scratch.clear();
    for (int i = 0; i < m_width; ++i) {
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

// The old rows are all read: in place while the layout allows and there is anything to
// keep, otherwise into a fresh table from the start.
void TableRewrite::startWriting() {
    m_oldRows.reset();
    m_limit = m_old.size() / 8;
    if (!m_sameLayout || m_old.empty()) {
        startFresh(0);
        return;
    }
    QStringList assignments;
    for (int i = 0; i < m_width; ++i) {
        assignments << quoteIdentifier(m_fields.at(i)) + QStringLiteral(" = ?%1").arg(i + 1);
    }
    m_update.emplace(m_db, QStringLiteral("UPDATE ") + quoteIdentifier(m_table) +
                               QStringLiteral(" SET ") + assignments.join(QStringLiteral(", ")) +
                               QStringLiteral(" WHERE rowid = ?%1").arg(m_width + 1));
    m_writer.emplace(m_db, m_table, m_fields);
}

std::optional<DbError> TableRewrite::put(const RowValues& row) {
    while (nextOldRow() != nullptr) {
    }
    const size_t at = m_next++;
    if (!m_fresh) {
        const bool inPlace = at < m_old.size();
        if (inPlace && hashRow(row) == m_old[at].hash) {
            return std::nullopt;  // as it is
        }
        if (++m_rewritten <= m_limit) {
            return attempt([&] {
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
    return attempt([&] { m_writer->write(row); });
}

std::optional<DbError> TableRewrite::finish() {
    while (nextOldRow() != nullptr) {
    }
    if (!m_fresh && m_next < m_old.size()) {
        if (m_rewritten + (m_old.size() - m_next) <= m_limit) {
            return attempt([&] {
                Statement remove(m_db, QStringLiteral("DELETE FROM ") + quoteIdentifier(m_table) +
                                           QStringLiteral(" WHERE rowid >= ?1"));
                remove.bind(1, m_old[m_next].rowid);
                remove.step();
            });
        }
        startFresh(m_next);
    }
    if (m_fresh) {
        m_writer.reset();  // no statement may hold the old table while it goes
        m_update.reset();
        m_fresh->replaceOld();
    }
    return std::nullopt;
}

// From here on rows go into a fresh table, which first gets the rows put so far.
void TableRewrite::startFresh(size_t rowsSoFar) {
    m_update.reset();
    m_writer.reset();
    m_fresh = std::make_unique<FreshTable>(m_db, m_table);
    if (rowsSoFar > 0) {
        const QString columns = quoteIdentifiers(m_fields);
        Statement copy(m_db, QStringLiteral("INSERT INTO ") + quoteIdentifier(m_fresh->name()) +
                                 QStringLiteral(" (") + columns + QStringLiteral(") SELECT ") +
                                 columns + QStringLiteral(" FROM ") + quoteIdentifier(m_table) +
                                 QStringLiteral(" ORDER BY rowid LIMIT ?1"));
        copy.bind(1, static_cast<int64_t>(rowsSoFar));
        copy.step();
    }
    m_writer.emplace(m_db, m_fresh->name(), m_fields);
}

}  // namespace wendle::database
