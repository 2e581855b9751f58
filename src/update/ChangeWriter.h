#pragma once

#include <QString>
#include <string_view>

#include "database/TableWriter.h"
#include "update/ChangeSet.h"

namespace wendle::database {
class Database;
}  // namespace wendle::database

namespace wendle::update {

// One change as the update finds it: UTF-8 views of its texts, where an empty text is no
// value.
struct ChangeText {
    ChangeKind kind = ChangeKind::New;
    std::string_view patchNumber;
    std::string_view issue;
    std::string_view patchClass;
    std::string_view oldValue;
    std::string_view newValue;
    std::string_view descriptionLine;
    std::string_view recommended;
};

// Stores a change set in LAST UPDATE CHANGES (made when missing) as the update finds it, so
// no change is held in memory: the table's rows are removed and one "dates" row (OLD VALUE
// and NEW VALUE the two document dates) written at once, then one row per change. Inside the
// caller's transaction.
class ChangeWriter {
public:
    ChangeWriter(database::Database& db, const QString& previousDate, const QString& newDate);

    void write(const ChangeText& change);
    const ChangeCounts& counts() const { return m_counts; }

private:
    database::TableWriter m_writer;
    database::RowValues m_row;
    ChangeCounts m_counts;
};

}  // namespace wendle::update
