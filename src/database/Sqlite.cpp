#include "database/Sqlite.h"

#include <sqlite3.h>

#include <QFile>

#include "database/JetLike.h"
#include "platform/FileError.h"

namespace wendle {

Database::Database(const QString& path, const QString& password, Mode mode) : m_path(path) {
    const QByteArray file = QFile::encodeName(path);
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == Mode::Create) {
        flags |= SQLITE_OPEN_CREATE;
    }
    int rc = sqlite3_open_v2(file.constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        DbError error(rc, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                               : QString::fromUtf8(sqlite3_errstr(rc)));
        sqlite3_close(m_db);
        m_db = nullptr;
        throw error;
    }
    sqlite3_extended_result_codes(m_db, 0);
    const QByteArray key = password.toUtf8();
    rc = sqlite3_key(m_db, key.constData(), static_cast<int>(key.size()));
    if (rc != SQLITE_OK) {
        DbError error(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_close(m_db);
        throw error;
    }
    // The key is only tried at the first read; do it now so a wrong password fails the open.
    rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        DbError error(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
        sqlite3_close(m_db);
        throw error;
    }
    // Every page read is decrypted; keep the whole patch table's pages once decrypted, so a
    // search scans memory rather than decrypting the file again (64 MiB at most).
    sqlite3_exec(m_db, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    registerJetLike(m_db);
}

Database::~Database() {
    if (m_transaction != nullptr) {
        m_transaction->m_db = nullptr;
    }
    sqlite3_close(m_db);
}

void Database::exec(const char* sql) {
    char* message = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
        sqlite3_free(message);
        fail(rc, text);
    }
}

void Database::exec(const QString& sql) { exec(sql.toUtf8().constData()); }

bool Database::inTransaction() const { return sqlite3_get_autocommit(m_db) == 0; }

void Database::fail(int code) const { fail(code, QString::fromUtf8(sqlite3_errmsg(m_db))); }

namespace {

// Errors after which the engine may have rolled the whole transaction back, as its own
// documentation warns for the disk and memory ones (and advises rolling back); after a
// damaged page nothing the transaction read or wrote can be trusted either. A journal that
// cannot be made, a file that has become read-only or a lock another process holds are no
// fault of the row being written: going on would only drop rows at random, so they end the
// transaction as well.
bool endsTransaction(int code) {
    switch (code & 0xff) {
        case SQLITE_IOERR:
        case SQLITE_FULL:
        case SQLITE_NOMEM:
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_CANTOPEN:
        case SQLITE_READONLY:
        case SQLITE_BUSY:
            return true;
        default:
            return false;
    }
}

}  // namespace

void Database::fail(int code, const QString& message) const {
    // Once the engine has ended the transaction the connection is back in autocommit, and
    // every later statement would stand on its own.
    if (m_transaction != nullptr && (endsTransaction(code) || sqlite3_get_autocommit(m_db) != 0)) {
        throw TransactionEnded(code, message);
    }
    throw DbError(code, message);
}

Statement::Statement(const Database& db, const QString& sql) : m_db(db) {
    const QByteArray utf8 = sql.toUtf8();
    prepare(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

Statement::Statement(const Database& db, std::string_view utf8Sql) : m_db(db) { prepare(utf8Sql); }

void Statement::prepare(std::string_view utf8Sql) {
    const int rc = sqlite3_prepare_v2(m_db.handle(), utf8Sql.data(),
                                      static_cast<int>(utf8Sql.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK) {
        m_db.fail(rc);
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

void Statement::bind(int index, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    bind(index, std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

void Statement::bind(int index, std::string_view utf8) {
    const int rc = sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()),
                                     SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) {
        m_db.fail(rc);
    }
}

void Statement::bindStatic(int index, std::string_view utf8) {
    const int rc =
        sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_STATIC);
    if (rc != SQLITE_OK) {
        m_db.fail(rc);
    }
}

void Statement::bind(int index, int64_t value) {
    const int rc = sqlite3_bind_int64(m_stmt, index, value);
    if (rc != SQLITE_OK) {
        m_db.fail(rc);
    }
}

void Statement::bindNull(int index) {
    const int rc = sqlite3_bind_null(m_stmt, index);
    if (rc != SQLITE_OK) {
        m_db.fail(rc);
    }
}

void Statement::bindOptional(int index, const QString& text) {
    if (text.isNull()) {
        bindNull(index);
    } else {
        bind(index, text);
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    sqlite3_reset(m_stmt);
    m_db.fail(rc);
}

void Statement::reset() {
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

int Statement::columnCount() const { return sqlite3_column_count(m_stmt); }

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(m_stmt, column));
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

QString Statement::text(int column) const {
    if (isNull(column)) {
        return QString();
    }
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int n = sqlite3_column_bytes(m_stmt, column);
    QString s = QString::fromUtf8(p, n);
    if (s.isNull()) {
        s = QLatin1String("");  // an empty value is still a value
    }
    return s;
}

std::string_view Statement::utf8(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    const int n = sqlite3_column_bytes(m_stmt, column);
    return p != nullptr ? std::string_view(p, static_cast<size_t>(n)) : std::string_view();
}

std::optional<std::string_view> Statement::value(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    if (p == nullptr) {
        // No value, or a value there was no memory to convert.
        if (sqlite3_column_type(m_stmt, column) != SQLITE_NULL) {
            m_db.fail(SQLITE_NOMEM);
        }
        return std::nullopt;
    }
    return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column)));
}

int64_t Statement::int64(int column) const { return sqlite3_column_int64(m_stmt, column); }

Transaction::Transaction(Database& db, Kind kind) : m_db(&db) {
    db.exec(kind == Kind::Immediate ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
    db.m_transaction = this;
}

Transaction::~Transaction() {
    if (m_db == nullptr) {
        return;  // closed with the connection
    }
    if (!m_done) {
        // Also after the engine ended it: then this only fails, harmlessly.
        sqlite3_exec(m_db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    }
    m_db->m_transaction = nullptr;
}

void Transaction::commit() {
    if (m_db == nullptr) {
        throw DbError(SQLITE_MISUSE, QStringLiteral("The database was closed before the commit."));
    }
    m_db->exec("COMMIT");
    m_done = true;
    m_db->m_transaction = nullptr;
}

QString writeFailureReason(const DbError& failure, const QString& path) {
    if ((failure.code() & 0xff) == SQLITE_CANTOPEN) {
        return QStringLiteral("its journal '%1' could not be made (%2)")
            .arg(quotedPath(path + QStringLiteral("-journal")), failure.message());
    }
    return failure.message();
}

QString quoteIdentifier(const QString& name) {
    // The engine takes a double-quoted name that matches no field for a text, so a statement
    // naming a field the table lacks would run and answer wrongly; a bracketed name is always
    // a name. Brackets have no escape, and no Jet name holds a closing one.
    if (name.contains(QLatin1Char(']'))) {
        throw DbError(
            dberr::InvalidName,
            QStringLiteral("'%1' cannot be a table or field name: it holds ']'.").arg(name));
    }
    return QLatin1Char('[') + name + QLatin1Char(']');
}

QString quoteIdentifiers(const QStringList& names) {
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString& name : names) {
        quoted << quoteIdentifier(name);
    }
    return quoted.join(QStringLiteral(", "));
}

}  // namespace wendle
