#include "lists/TableLookup.h"

#include <sqlite3.h>

#include <algorithm>

#include "database/Schema.h"
#include "database/SoftwareLevel.h"
#include "database/Sqlite.h"

namespace wendle {
namespace {

// The fields of a row the check reads, in the order of a LookupRow.
QStringList lookupFields() {
    return {field::PatchNumber, field::Issue, field::Class, field::Status, field::Replacement};
}

QStringList recommendedFields() {
    return {field::PatchNumber, field::Issue, field::Class, field::Description};
}

// "SELECT [PATCH NUMBER], … FROM [FULL OUT] " and the rest.
QString selectFromFullOut(const QStringList& fields, const QString& rest) {
    return QStringLiteral("SELECT ") + quoteIdentifiers(fields) + QStringLiteral(" FROM ") +
           quoteIdentifier(table::FullOut) + QLatin1Char(' ') + rest;
}

// A patch number written as the listing's number is looked up: decimal digits without a
// leading zero. Any other text ("0104", "A0001") is never that text, so never found.
std::optional<int> digitsValue(const QString& text) {
    if (text.isEmpty() || text.front() == QLatin1Char('0')) {
        return std::nullopt;
    }
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9') || value > 99999999) {
            return std::nullopt;
        }
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

LookupRow lookupRow(const Statement& st) {
    return {st.text(0), st.text(1), st.text(2), st.text(3), st.text(4)};
}

}  // namespace

TableLookup::TableLookup(Database& db, const SoftwareLevel* level) : m_db(db) {
    QStringList needed = lookupFields();
    if (level) {
        needed << recommendedFields() << field::Recommended << level->column();
    }
    requireTable(m_db, table::FullOut, needed);
}
TableLookup::~TableLookup() {
    m_rowById.reset();
    if (m_ownsReadTransaction && !sqlite3_get_autocommit(m_db.handle())) {
        sqlite3_exec(m_db.handle(), "COMMIT", nullptr, nullptr, nullptr);
    }
}

void TableLookup::loadIndex() {
    // Read by read, every row fetched by id would be a transaction of its own, taking the
    // file lock and reading the header page again; one transaction covers the whole check.
    if (!m_ownsReadTransaction && sqlite3_get_autocommit(m_db.handle())) {
        m_db.exec("BEGIN");
        m_ownsReadTransaction = true;
    }
    std::vector<std::pair<int, int64_t>> index;
    Statement st(m_db,
                 QStringLiteral("SELECT %1, rowid FROM %2 ORDER BY rowid")
                     .arg(quoteIdentifier(field::PatchNumber), quoteIdentifier(table::FullOut)));
    while (st.step()) {
        if (const std::optional<int> n = digitsValue(st.text(0))) {
            index.emplace_back(*n, st.int64(1));
        }
    }
    std::stable_sort(index.begin(), index.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    m_rowById = std::make_unique<Statement>(
        m_db, selectFromFullOut(lookupFields(), QStringLiteral("WHERE rowid = ?1")));
    m_index = std::move(index);
}

std::vector<LookupRow> TableLookup::rows(const QString& patchNumber) {
    if (!m_index) {
        loadIndex();
    }
    std::vector<LookupRow> out;
    const std::optional<int> n = digitsValue(patchNumber);
    if (!n) {
        Statement st(
            m_db, selectFromFullOut(lookupFields(), QStringLiteral("WHERE %1 = ?1 ORDER BY rowid")
                                                        .arg(quoteIdentifier(field::PatchNumber))));
        st.bind(1, patchNumber);
        while (st.step()) {
            out.push_back(lookupRow(st));
        }
        return out;
    }
    const auto [first, last] =
        std::equal_range(m_index->begin(), m_index->end(), std::pair<int, int64_t>{*n, 0},
                         [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = first; it != last; ++it) {
        m_rowById->reset();
        m_rowById->bind(1, it->second);
        if (m_rowById->step()) {
            out.push_back(lookupRow(*m_rowById));
        }
    }
    return out;
}

std::vector<RecommendedRow> TableLookup::recommended(const SoftwareLevel& level) {
    // The column name comes from the fixed level table, never from the user.
    Statement st(m_db, selectFromFullOut(recommendedFields(),
                                         QStringLiteral("WHERE %1 = ?1 AND %2 = ?2 AND %3 = ?3 "
                                                        "ORDER BY rowid")
                                             .arg(quoteIdentifier(field::Recommended),
                                                  quoteIdentifier(field::Status),
                                                  quoteIdentifier(level.column()))));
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
