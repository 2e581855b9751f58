#pragma once

#include <QHash>
#include <optional>

#include "lists/PatchListCheck.h"

namespace wendle {

class Database;

// The check's lookups in FULL OUT. The table is read once, at the first lookup, into an
// index by patch number key, so a listing of thousands of lines costs one pass over the table
// rather than one scan per line. A table that cannot be read fails every lookup.
class TableLookup : public PatchLookup {
public:
    explicit TableLookup(Database& db) : m_db(db) {}

    std::vector<LookupRow> rows(const QString& patchNumber) override;
    std::vector<RecommendedRow> recommended(const SoftwareLevel& level) override;

private:
    Database& m_db;
    std::optional<QHash<QString, std::vector<LookupRow>>> m_index;
};

}  // namespace wendle
