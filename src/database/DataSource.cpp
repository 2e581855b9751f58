/*
 * Holds a query and runs it on refresh, keeping only the matching rows' rowids plus a lower-cased
 * map from field names to columns. The cursor moves only change an index. The current row's values
 * are fetched by rowid the first time they are asked for and cached in m_current until setIndex
 * clears the cache. setRecordSource and needFields take effect at the next refresh or verify, and
 * both of those check the table with requireTable before running any query.
 */
#include "database/DataSource.h"

#include "database/DbError.h"
#include "database/Schema.h"
#include "database/Sqlite.h"

namespace wendle::database {

DataSource::DataSource(Database& db, QString name, QObject* parent)
    : QObject(parent), m_db(db), m_name(std::move(name)) {}

void DataSource::setRecordSource(const Query& query) { m_source = query; }

// Adds only names not yet present, ignoring letter case, and keeps the first spelling. For
// example, "Status" followed by "STATUS" leaves only "Status".
void DataSource::needFields(const QStringList& fields) {
    for (const QString& f : fields) {
        if (!m_needed.contains(f, Qt::CaseInsensitive)) {
            m_needed << f;
        }
    }
}

void DataSource::verify() const { requireTable(m_db, m_source.table, m_source.fields + m_needed); }

void DataSource::refresh() {
    // Fail before touching the current result, so a bad statement leaves it as it was.
    const QStringList names = requireTable(m_db, m_source.table, m_source.fields + m_needed);
    // Selects only rowids, so each row costs one integer until it is visited.
    Statement st(m_db, m_source.selectSql(QStringLiteral("rowid")));
    m_source.bindTo(st);
    std::vector<int64_t> ids;
    while (st.step()) {
        ids.push_back(st.int64(0));
    }
    // No member changes until every row has been read, so a failure while stepping also leaves the
    // previous result in place.
    m_fieldNames = names;
    m_fieldIndex.clear();
    for (int c = 0; c < names.size(); ++c) {
        // QHash::insert replaces an existing entry, so if two names differ only in letter case,
        // the later column wins.
        m_fieldIndex.insert(names.at(c).toLower(), c);
    }
    m_rowIds = std::move(ids);
    m_resultTable = m_source.table;
    // On an empty result, index 0 is both BOF and EOF, so hasCurrent is false.
    setIndex(0);
}

// Every move passes through here, so the cached row can never belong to a different index.
void DataSource::setIndex(int index) {
    m_index = index;
    m_current.reset();
    emit currentChanged();
}

void DataSource::noCurrentRecord() const {
    throw DbError(dberr::NoCurrentRecord, QStringLiteral("No current record."));
}

void DataSource::moveFirst() {
    if (m_rowIds.empty()) {
        noCurrentRecord();
    }
    setIndex(0);
}

void DataSource::moveLast() {
    if (m_rowIds.empty()) {
        noCurrentRecord();
    }
    setIndex(recordCount() - 1);
}

// From the last row this steps to recordCount, which is EOF. For example, with 3 rows, index 2
// becomes 3. A further moveNext then throws.
void DataSource::moveNext() {
    if (isEOF()) {
        noCurrentRecord();
    }
    setIndex(m_index + 1);
}

// From index 0 this steps to -1, which is BOF.
void DataSource::movePrevious() {
    if (isBOF()) {
        noCurrentRecord();
    }
    setIndex(m_index - 1);
}

bool DataSource::hasField(const QString& name) const {
    return m_fieldIndex.contains(name.toLower());
}

// Reads from m_resultTable rather than the current record source's table, because a new source
// does not change the rowids until the next refresh.
const QStringList& DataSource::currentRow() const {
    if (!hasCurrent()) {
        noCurrentRecord();
    }
    if (!m_current) {
        Statement st(m_db, QStringLiteral("SELECT * FROM ") + quoteIdentifier(m_resultTable) +
                               QStringLiteral(" WHERE rowid = ?1"));
        st.bind(1, m_rowIds[static_cast<size_t>(m_index)]);
        if (!st.step()) {
            throw DbError(dberr::RecordDeleted, QStringLiteral("Record is deleted."));
        }
        QStringList row;
        for (int c = 0; c < st.columnCount(); ++c) {
            row << st.text(c);
        }
        m_current = std::move(row);
    }
    return *m_current;
}

QString DataSource::field(const QString& name) const {
    const auto it = m_fieldIndex.constFind(name.toLower());
    if (it == m_fieldIndex.constEnd()) {
        throw missingFields(m_resultTable, {name});
    }
    const QStringList& row = currentRow();
    // If a column index lies beyond the fetched row, the result is a null QString.
    return it.value() < row.size() ? row.at(it.value()) : QString();
}

}  // namespace wendle::database
