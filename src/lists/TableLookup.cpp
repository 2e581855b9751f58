#include "lists/TableLookup.h"

#include "database/Schema.h"
#include "database/SoftwareLevel.h"
#include "database/Sqlite.h"

namespace wendle {

std::vector<LookupRow> TableLookup::rows(const QString& patchNumber) {
    if (!m_index) {
        QHash<QString, std::vector<LookupRow>> index;
        Statement st(m_db,
                     "SELECT \"PATCH NUMBER\", ISSUE, CLASS, STATUS, Replacement "
                     "FROM \"FULL OUT\" WHERE \"PATCH NUMBER\" IS NOT NULL ORDER BY rowid");
        while (st.step()) {
            LookupRow row{st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)};
            index[patchNumberKey(row.patchNumber)].push_back(std::move(row));
        }
        m_index = std::move(index);
    }
    const auto it = m_index->constFind(patchNumber);
    return it == m_index->constEnd() ? std::vector<LookupRow>{} : it.value();
}

std::vector<RecommendedRow> TableLookup::recommended(const SoftwareLevel& level) {
    // The column name comes from the fixed level table, never from the user.
    const QString sql = QStringLiteral(
                            "SELECT \"PATCH NUMBER\", ISSUE, CLASS, DESCRIPTION FROM \"FULL OUT\" "
                            "WHERE RECOMMENDED = ?1 AND STATUS = ?2 AND ") +
                        quoteIdentifier(level.column()) + QStringLiteral(" = ?3 ORDER BY rowid");
    Statement st(m_db, sql.toUtf8().toStdString());
    st.bind(1, QStringLiteral("R"));
    st.bind(2, QStringLiteral("RELEASED"));
    st.bind(3, QStringLiteral("Y"));
    std::vector<RecommendedRow> out;
    while (st.step()) {
        out.push_back({st.text(0), st.text(1), st.text(2), st.text(3)});
    }
    return out;
}

}  // namespace wendle
