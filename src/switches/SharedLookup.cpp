#include "switches/SharedLookup.h"

using wendle::database::SoftwareLevel;
using wendle::lists::LookupRow;
using wendle::lists::RecommendedRow;

namespace wendle::switches {

std::vector<LookupRow> SharedLookup::rows(const QString& patchNumber) {
    auto found = m_rows.constFind(patchNumber);
    if (found == m_rows.constEnd()) {
        // A failed lookup is not kept: each listing counts its own failures.
        found = m_rows.insert(patchNumber, m_table.rows(patchNumber));
    }
    return *found;
}

std::vector<RecommendedRow> SharedLookup::recommended(const SoftwareLevel& level) {
    return m_table.recommended(level);
}

}  // namespace wendle::switches
