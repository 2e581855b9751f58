#pragma once

#include <QStringList>
#include <memory>

#include "database/Sqlite.h"

namespace wendle {

struct OldPatchRecord;
struct PatchRecord;

// Appends rows to one table through a single prepared INSERT. A null QString is stored as
// no value; every other text as it is.
class TableWriter {
public:
    TableWriter(Database& db, const QString& tableName, const QStringList& fields);
    void write(const QStringList& values);

private:
    std::unique_ptr<Statement> m_insert;
    int m_fields;
};

// The values of a record in table order. Empty fields become no value; RECOMMENDED keeps
// its single blank, since a blank there is a value the searches rely on.
QStringList fullOutValues(const PatchRecord& record);
QStringList oldFullOutValues(const OldPatchRecord& record);

}  // namespace wendle
