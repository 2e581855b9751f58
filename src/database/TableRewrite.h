#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "database/DbError.h"
#include "database/Sqlite.h"
#include "database/TableWriter.h"

namespace wendle::database {

// Brings a table to new rows, one row at a time in table order, inside the caller's
// transaction. It starts by rewriting in place only the rows that differ from the row at the
// same place, so an update that changes a few hundred rows journals and encrypts a few hundred
// pages rather than the whole table. Once an eighth of the rows differ, a fresh table is
// cheaper (several rows to a page, nothing journaled): the rows so far are copied into one,
// which takes the old table's place at the end. A table whose columns are not exactly the
// fields always gets a fresh one.
//
// First the rows the table holds now are read, through nextOldRow; then put() each new row;
// then finish(). A failed write of one row comes back from put() or finish() so the caller
// may pass over it; a failure that ended the transaction, and any failure of the rewrite
// itself, is thrown.
class TableRewrite {
public:
    TableRewrite(Database& db, const QString& table, const QStringList& fields);
    ~TableRewrite();
    TableRewrite(const TableRewrite&) = delete;
    TableRewrite& operator=(const TableRewrite&) = delete;

    // The next row the table holds now, in table order (the fields' values); null after the
    // last. Rows left unread are read by the first put().
    const RowValues* nextOldRow();

    // The next row of the table. Returns the error when its write failed.
    std::optional<DbError> put(const RowValues& row);
    // Ends the table after the last row put. Returns the error when removing the rows that
    // are left over failed.
    std::optional<DbError> finish();

private:
    struct RowHash {
        uint64_t a = 0;
        uint64_t b = 0;
        bool operator==(const RowHash&) const = default;
    };
    struct OldRow {
        int64_t rowid;
        RowHash hash;
    };
    class FreshTable;

    RowHash hashRow(const RowValues& row);
    void startWriting();
    void startFresh(size_t rowsSoFar);

    Database& m_db;
    QString m_table;
    QStringList m_fields;
    int m_width;
    std::optional<Statement> m_oldRows;  // while the old rows are read
    RowValues m_oldRow;
    bool m_sameLayout = false;
    std::vector<OldRow> m_old;
    size_t m_limit = 0;
    size_t m_next = 0;
    size_t m_rewritten = 0;
    std::unique_ptr<FreshTable> m_fresh;
    std::optional<Statement> m_update;
    std::optional<TableWriter> m_writer;
    std::string m_scratch;
};

}  // namespace wendle::database
