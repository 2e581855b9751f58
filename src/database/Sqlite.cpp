#include "database/Sqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>
#include <memory>

#include "database/JetLike.h"
#include "platform/FileError.h"

using wendle::platform::quotedPath;

namespace wendle::database {

namespace {

// The system's answer to reading the file's first bytes, where the engine takes the key's
// salt from: 0 when they can be read.
int headerReadError(const QByteArray& file) {
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    char header[16];
    const int error = ::pread(fd, header, sizeof header, 0) < 0 ? errno : 0;
    ::close(fd);
    return error;
}

// The system's answer to opening the file for writing: 0 when it opens.
int openForWritingError(const QByteArray& file) {
    const int fd = ::open(file.constData(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

QString systemText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// A connection owned until the Database takes it: closed on every way out of an open that
// fails, whichever step failed.
struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// Opens and keys the file into db; the engine's answer to the first read. Throws DbError when
// the open or the key fails.
int openAndCheckKey(Connection& db, const QByteArray& file, const QString& password,
                    Database::Mode mode) {
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (mode == Database::Mode::Create) {
        flags |= SQLITE_OPEN_CREATE;
    }
    sqlite3* opened = nullptr;
    int rc = sqlite3_open_v2(file.constData(), &opened, flags, nullptr);
    db.reset(opened);  // the engine may hand back a handle even when the open fails
    if (rc != SQLITE_OK) {
        throw DbError(rc, db ? QString::fromUtf8(sqlite3_errmsg(db.get()))
                             : QString::fromUtf8(sqlite3_errstr(rc)));
    }
    sqlite3_extended_result_codes(db.get(), 0);
    const QByteArray key = password.toUtf8();
    rc = sqlite3_key(db.get(), key.constData(), static_cast<int>(key.size()));
    if (rc != SQLITE_OK) {
        throw DbError(rc, QString::fromUtf8(sqlite3_errmsg(db.get())));
    }
    // The key is only tried at the first read; do it now so a wrong password fails the open.
    return sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
}

}  // namespace

Database::Database(const QString& path, const QString& password, Mode mode) : m_path(path) {
    const QByteArray file = QFile::encodeName(path);
    // Two faults at the start look like something else: the engine makes up a salt when it
    // cannot read the file's first bytes, so a read that fails there reads as a wrong password;
    // and it opens for reading alone when the open for writing fails, so a failing disk reads
    // as a read-only file at the first write. The system is asked which it was; a fault that
    // has passed gets one more try.
    Connection connection;
    for (int attempt = 1;; ++attempt) {
        const int rc = openAndCheckKey(connection, file, password, mode);
        if (rc == SQLITE_OK && sqlite3_db_readonly(connection.get(), "main") != 1) {
            break;
        }
        DbError error(rc, QString::fromUtf8(sqlite3_errmsg(connection.get())));
        if (rc == SQLITE_OK) {
            const int why = openForWritingError(file);
            if (why == EACCES || why == EPERM || why == EROFS) {
                break;  // a file its owner made read-only: it can still be searched
            }
            error = DbError(SQLITE_CANTOPEN,
                            QStringLiteral("Could not open '%1' for writing: %2")
                                .arg(quotedPath(path), why != 0 ? systemText(why)
                                                                : QStringLiteral("it opened for "
                                                                                 "reading only")));
            if (why != 0) {
                attempt = 2;
            }
        } else if (rc == SQLITE_NOTADB) {
            if (const int why = headerReadError(file); why != 0) {
                error = DbError(SQLITE_IOERR, QStringLiteral("Could not read '%1': %2")
                                                  .arg(quotedPath(path), systemText(why)));
                attempt = 2;
            }
        } else {
            attempt = 2;
        }
        connection.reset();
        if (attempt == 2) {
            throw error;
        }
    }
    m_db = connection.release();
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

}  // namespace wendle::database
