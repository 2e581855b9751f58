#pragma once

#include <QHash>
#include <QString>
#include <vector>

#include "lists/PatchListCheck.h"

namespace wendle::switches {

// The lookups of one refresh, shared by every listing: each patch number is looked up in
// the table once, however many switches list it.
class SharedLookup : public lists::PatchLookup {
public:
    explicit SharedLookup(lists::PatchLookup& table) : m_table(table) {}
    std::vector<lists::LookupRow> rows(const QString& patchNumber) override;
    std::vector<lists::RecommendedRow> recommended(const database::SoftwareLevel& level) override;

private:
    lists::PatchLookup& m_table;
    QHash<QString, std::vector<lists::LookupRow>> m_rows;
};

}  // namespace wendle::switches
