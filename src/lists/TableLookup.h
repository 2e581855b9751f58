#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "lists/PatchListCheck.h"

namespace wendle::database {
class Database;
class Statement;
class Transaction;
}  // namespace wendle::database

namespace wendle::lists {

// The check's lookups in FULL OUT. At the first lookup the patch numbers alone are read in
// one pass into a sorted index of row ids, so a listing of thousands of lines costs one
// pass over the table and a row read by id per row found, not one scan per line. A table
// that cannot be read fails every lookup. The lookups share one read transaction, which
// ends with the object.
class TableLookup : public PatchLookup {
public:
    // Throws DbError naming the table and the field unless FULL OUT is a table with every
    // field the check reads, and with a level, every field the recommended list reads.
    explicit TableLookup(database::Database& db, const database::SoftwareLevel* level = nullptr);
    ~TableLookup() override;

    std::vector<LookupRow> rows(const QString& patchNumber) override;
    std::vector<RecommendedRow> recommended(const database::SoftwareLevel& level) override;

private:
    void loadIndex();

    database::Database& m_db;
    // (patch number written in digits, row id), by number and then in table order. Numbers
    // with other characters are never asked for by a listing and are found by a query.
    std::optional<std::vector<std::pair<int, int64_t>>> m_index;
    std::unique_ptr<database::Transaction> m_read;
    std::unique_ptr<database::Statement> m_rowById;
};

}  // namespace wendle::lists
