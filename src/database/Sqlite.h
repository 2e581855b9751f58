#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "database/DbError.h"

struct sqlite3;
struct sqlite3_stmt;

namespace wendle::database {

class Transaction;

// Owning handle over one sqlite3 connection; closes in its destructor.
class Database {
public:
    enum class Mode { OpenExisting, Create };

    // Opens and keys the file; a wrong password surfaces here, since the key is checked
    // with a first read. Throws DbError.
    Database(const QString& path, const QString& password, Mode mode = Mode::OpenExisting);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return m_db; }
    const QString& path() const { return m_path; }

    void exec(const char* sql);
    void exec(const QString& sql);
    // Inside a transaction, ours or one begun by a statement.
    bool inTransaction() const;

    // Throws DbError carrying the connection's current error; TransactionEnded when the
    // failure has ended the open Transaction.
    [[noreturn]] void fail(int code) const;

private:
    friend class Transaction;
    [[noreturn]] void fail(int code, const QString& message) const;

    sqlite3* m_db = nullptr;
    QString m_path;
    // The open Transaction; told when the connection closes under it.
    Transaction* m_transaction = nullptr;
};

// A prepared statement; finalized in its destructor. Parameters are 1-based.
class Statement {
public:
    Statement(const Database& db, const QString& sql);
    Statement(const Database& db, const char* sql) : Statement(db, std::string_view(sql)) {}
    Statement(const Database& db, std::string_view utf8Sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const QString& text);
    void bind(int index, std::string_view utf8);
    // Without a copy: the bytes must stay as they are until the next reset.
    void bindStatic(int index, std::string_view utf8);
    void bind(int index, int64_t value);
    void bindNull(int index);
    // A null QString binds NULL.
    void bindOptional(int index, const QString& text);

    // true while a row is available.
    bool step();
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    QString text(int column) const;  // NULL reads as a null QString
    // The value's UTF-8 bytes, valid until the next step or reset; NULL reads as empty.
    std::string_view utf8(int column) const;
    // The column's text, or nothing when it holds no value: one look at the column, for
    // reading whole tables.
    std::optional<std::string_view> value(int column) const;
    int64_t int64(int column) const;

private:
    void prepare(std::string_view utf8Sql);

    const Database& m_db;
    sqlite3_stmt* m_stmt = nullptr;
};

// Rolls back in its destructor unless committed. A statement that fails inside it throws
// TransactionEnded when the engine has ended the transaction or may have. The database may
// close before it ends (the engine then rolls back); the destructor leaves it alone then.
class Transaction {
public:
    // Immediate takes the write lock at once, so a writer never fails half-way for want of
    // it; Deferred takes a lock at the first read or write, as readers want.
    enum class Kind { Deferred, Immediate };

    explicit Transaction(Database& db, Kind kind = Kind::Immediate);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    // Throws DbError, also when the database has closed meanwhile.
    void commit();

private:
    friend class Database;
    Database* m_db;  // null once the database has closed
    bool m_done = false;
};

// The engine's reason for a failed write to the database at path, for a message that names the
// database: the engine says only "unable to open database file" when the journal beside it
// could not be made, so that reason names the journal.
QString writeFailureReason(const DbError& failure, const QString& path);

// A table or field name for SQL text ("FULL OUT" → "[FULL OUT]"). Every name in every
// statement goes through here. Throws DbError for a name holding ']'.
QString quoteIdentifier(const QString& name);
// Names joined for a column list: "[PATCH NUMBER], [ISSUE]".
QString quoteIdentifiers(const QStringList& names);

}  // namespace wendle::database
