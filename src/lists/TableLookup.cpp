#include "lists/TableLookup.h"

#include <algorithm>

#include "database/Query.h"
#include "database/Schema.h"
#include "database/SoftwareLevel.h"
#include "database/Sqlite.h"

using wendle::database::Database;
using wendle::database::DbError;
using wendle::database::Query;
using wendle::database::quoteIdentifiers;
using wendle::database::requireTable;
using wendle::database::SoftwareLevel;
using wendle::database::Statement;
using wendle::database::Transaction;
namespace field = wendle::database::field;
namespace table = wendle::database::table;

namespace wendle::lists {
namespace {

// The fields of a row the check reads, in the order of a LookupRow.
QStringList lookupFields() {
    return {field::PatchNumber, field::Issue, field::Class, field::Status, field::Replacement};
}

QStringList recommendedFields() {
    return {field::PatchNumber, field::Issue, field::Class, field::Description};
}

// The rows of FULL OUT in table order whose field holds the value (as it is, no pattern).
QString equals(Query& q, const QString& fieldName, const QString& value) {
    return q.field(fieldName) + QStringLiteral(" = ") + q.param(value);
}

// The query's fields of its rows, bound and ready to step.
std::unique_ptr<Statement> selectRows(Database& db, const Query& q, const QStringList& fields) {
    auto st = std::make_unique<Statement>(db, q.selectSql(quoteIdentifiers(fields)));
    q.bindTo(*st);
    return st;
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
    if (m_read) {
        try {
            m_read->commit();
        } catch (const DbError&) {
            // Only reads: the engine ended it already, and there is nothing to keep.
        }
    }
}

void TableLookup::loadIndex() {
    // Read by read, every row fetched by id would be a transaction of its own, taking the
    // file lock and reading the header page again; one transaction covers the whole check.
    // Deferred, as a reader's: it takes no write lock. Inside the caller's transaction the
    // reads are covered already.
    if (!m_read && !m_db.inTransaction()) {
        m_read = std::make_unique<Transaction>(m_db, Transaction::Kind::Deferred);
    }
    std::vector<std::pair<int, int64_t>> index;
    Query all = Query::wholeTable(table::FullOut);
    Statement st(m_db, all.selectSql(all.field(field::PatchNumber) + QStringLiteral(", rowid")));
    while (st.step()) {
        if (const std::optional<int> n = digitsValue(st.text(0))) {
            index.emplace_back(*n, st.int64(1));
        }
    }
    std::stable_sort(index.begin(), index.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // One row by its id: the order the query adds is that of a single row.
    Query byId = Query::wholeTable(table::FullOut);
    byId.where = QStringLiteral("rowid = ?1");
    m_rowById = std::make_unique<Statement>(m_db, byId.selectSql(quoteIdentifiers(lookupFields())));
    m_index = std::move(index);
}

std::vector<LookupRow> TableLookup::rows(const QString& patchNumber) {
    if (!m_index) {
        loadIndex();
    }
    std::vector<LookupRow> out;
    const std::optional<int> n = digitsValue(patchNumber);
    if (!n) {
        Query q = Query::wholeTable(table::FullOut);
        q.where = equals(q, field::PatchNumber, patchNumber);
        const auto st = selectRows(m_db, q, lookupFields());
        while (st->step()) {
            out.push_back(lookupRow(*st));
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
    Query q = Query::wholeTable(table::FullOut);
    q.where = QStringList{equals(q, field::Recommended, QStringLiteral("R")),
                          equals(q, field::Status, QStringLiteral("RELEASED")),
                          equals(q, level.column(), QStringLiteral("Y"))}
                  .join(QStringLiteral(" AND "));
    const auto st = selectRows(m_db, q, recommendedFields());
    std::vector<RecommendedRow> out;
    while (st->step()) {
        out.push_back({st->text(0), st->text(1), st->text(2), st->text(3)});
    }
    return out;
}

}  // namespace wendle::lists
