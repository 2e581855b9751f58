#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "database/Query.h"

namespace wendle::database {

class Database;

// A named result set with a DAO-like cursor: refresh runs the query; the cursor stands
// before the first row (BOF), on a row, or after the last row (EOF). Moves that DAO refused
// fail here too, with "No current record.". The result keeps only row ids; the current
// row's fields are read when asked for, so a large result costs eight bytes a row.
class DataSource : public QObject {
    Q_OBJECT

public:
    DataSource(Database& db, QString name, QObject* parent = nullptr);

    const QString& name() const { return m_name; }
    void setRecordSource(const Query& query);  // takes effect at the next refresh
    const Query& recordSource() const { return m_source; }
    // Fields read from every result besides those a record source names: the owner's bound
    // boxes. A refresh fails, naming them, over a table that lacks any.
    void needFields(const QStringList& fields);
    // Throws DbError, as a refresh would, unless the record source's table is a table with
    // every field the source and its owner need. Runs no query.
    void verify() const;
    void refresh();

    int recordCount() const { return static_cast<int>(m_rowIds.size()); }
    bool isBOF() const { return m_rowIds.empty() || m_index < 0; }
    bool isEOF() const { return m_rowIds.empty() || m_index >= recordCount(); }
    bool hasCurrent() const { return !isBOF() && !isEOF(); }

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();

    // The current row's value of a field (names ignore letter case); a null QString when the
    // field holds no value. Throws when there is no current row or no such field.
    QString field(const QString& name) const;
    QStringList fieldNames() const { return m_fieldNames; }
    bool hasField(const QString& name) const;

    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    Database& database() const { return m_db; }

signals:
    // After every refresh and move; bound controls re-read the current row.
    void currentChanged();

private:
    void setIndex(int index);
    [[noreturn]] void noCurrentRecord() const;
    const QStringList& currentRow() const;

    Database& m_db;
    QString m_name;
    Query m_source;
    QStringList m_needed;
    QString m_resultTable;  // the table of the current result, which a new source may not be
    std::vector<int64_t> m_rowIds;
    int m_index = 0;
    QStringList m_fieldNames;
    QHash<QString, int> m_fieldIndex;  // lower-case name → column
    bool m_readOnly = true;
    mutable std::optional<QStringList> m_current;
};

}  // namespace wendle::database
