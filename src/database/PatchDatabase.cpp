#include "database/PatchDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "database/Schema.h"
#include "database/Settings.h"

namespace wendle {

// Exclusive use between processes: an flock on the database file, taken by the first
// handle of this process and shared by its later ones. SQLite's own locks are fcntl locks
// on the same file; the two kinds do not interfere, and the descriptor stays open until the
// last handle of the process closes, so closing it cannot drop SQLite's locks early.
class PatchDatabase::ProcessLock {
public:
    explicit ProcessLock(const QString& path) {
        m_key = QFileInfo(path).canonicalFilePath();
        std::lock_guard guard(mutex());
        auto& held = registry();
        auto it = held.find(m_key);
        if (it != held.end()) {
            ++it->second.users;
            return;
        }
        const QByteArray name = QFile::encodeName(path);
        // The lock belongs to the file the name leads to when it is taken: a file put in
        // place of the one opened (create --force) is a new file, and locking the old one
        // would guard nothing.
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                throw DbError(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                throw inUse(path);
            }
            struct stat opened {};
            struct stat named {};
            if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 &&
                opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
                held.emplace(m_key, Held{fd, 1});
                return;
            }
            ::close(fd);
        }
        throw inUse(path);  // replaced again and again under our hands
    }
    ~ProcessLock() {
        std::lock_guard guard(mutex());
        auto& held = registry();
        auto it = held.find(m_key);
        if (it != held.end() && --it->second.users == 0) {
            ::close(it->second.fd);  // closing releases the flock
            held.erase(it);
        }
    }

private:
    struct Held {
        int fd;
        int users;
    };
    static DbError inUse(const QString& path) {
        return DbError(SQLITE_BUSY, QStringLiteral("Could not use '%1'; file already in use.")
                                        .arg(QDir::toNativeSeparators(path)));
    }
    static std::map<QString, Held>& registry() {
        static std::map<QString, Held> held;
        return held;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    QString m_key;
};

void PatchDatabase::refuseFolder(const QString& path) {
    if (QFileInfo(path).isDir()) {
        throw DbError(SQLITE_CANTOPEN, QStringLiteral("'%1' is a folder, not a database file.")
                                           .arg(QDir::toNativeSeparators(path)));
    }
}

PatchDatabase::PatchDatabase(const QString& path, const QString& password) : m_path(path) {
    refuseFolder(path);
    if (!QFileInfo(path).isFile()) {
        throw DbError(
            SQLITE_CANTOPEN,
            QStringLiteral("Could not find file '%1'.").arg(QDir::toNativeSeparators(path)));
    }
    m_lock = std::make_unique<ProcessLock>(path);
    m_db = std::make_unique<Database>(path, password);
}

PatchDatabase::PatchDatabase(const QString& path, const QString& password, CreateTag)
    : m_path(path) {
    refuseFolder(path);
    if (QFileInfo::exists(path)) {
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("'%1' already exists.").arg(QDir::toNativeSeparators(path)));
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    m_db = std::make_unique<Database>(path, password, Database::Mode::Create);
    m_lock = std::make_unique<ProcessLock>(path);
    Transaction tx(*m_db);
    createSchema(*m_db);
    tx.commit();
}

std::unique_ptr<PatchDatabase> PatchDatabase::open(const Settings& settings) {
    return std::make_unique<PatchDatabase>(settings.databasePath(), settings.databasePassword());
}

std::unique_ptr<PatchDatabase> PatchDatabase::create(const QString& path, const QString& password) {
    return std::unique_ptr<PatchDatabase>(new PatchDatabase(path, password, CreateTag{}));
}

namespace {

// Removes a database file this process made, with the journal a failed write left beside it
// (which would otherwise be taken for the journal of the next file of that name).
void discard(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

}  // namespace

QString PatchDatabase::buildBeside(const QString& path, const QString& password,
                                   const std::function<void(PatchDatabase&)>& fill,
                                   const QString& notDone) {
    const QString fresh = path + QStringLiteral(".new");
    discard(fresh);
    try {
        auto db = create(fresh, password);
        fill(*db);
    } catch (const DbError& e) {
        discard(fresh);
        throw DbError(e.code(), notDone.arg(QDir::toNativeSeparators(path), e.message()));
    } catch (...) {
        discard(fresh);
        throw;
    }
    return fresh;
}

void PatchDatabase::createFilled(const QString& path, const QString& password,
                                 const std::function<void(PatchDatabase&)>& fill) {
    refuseFolder(path);
    if (QFileInfo::exists(path)) {
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("'%1' already exists.").arg(QDir::toNativeSeparators(path)));
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString notCreated = QStringLiteral("'%1' was not created: %2.");
    QFile fresh(buildBeside(path, password, fill, notCreated));
    // Qt's rename never replaces a file that appeared at path meanwhile.
    if (!fresh.rename(path)) {
        const QString reason =
            QFileInfo::exists(path) ? QStringLiteral("it already exists") : fresh.errorString();
        discard(fresh.fileName());
        throw DbError(SQLITE_CANTOPEN, notCreated.arg(QDir::toNativeSeparators(path), reason));
    }
}

void PatchDatabase::replace(const QString& path, const QString& password,
                            const std::function<void(PatchDatabase&)>& fill) {
    refuseFolder(path);
    ProcessLock lock(path);
    // Built beside the old file and swapped in, so a failure keeps the old one.
    const QString notReplaced =
        QStringLiteral("'%1' was not replaced: %2; the old database is as it was.");
    const QString fresh = buildBeside(path, password, fill, notReplaced);
    // A journal left by a writer of the old file that was killed would be rolled back into
    // the new file at its first open and ruin it. The old file is going: so is its journal.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString leftover = path + QLatin1String(suffix);
        if (QFileInfo::exists(leftover) && !QFile::remove(leftover)) {
            discard(fresh);
            throw DbError(SQLITE_CANTOPEN,
                          QStringLiteral("Could not remove '%1'; the database was not replaced.")
                              .arg(QDir::toNativeSeparators(leftover)));
        }
    }
    if (std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) !=
        0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        discard(fresh);
        throw DbError(SQLITE_CANTOPEN, notReplaced.arg(QDir::toNativeSeparators(path), reason));
    }
}

PatchDatabase::~PatchDatabase() {
    m_db.reset();
    m_lock.reset();
}

bool PatchDatabase::inUseByAnotherProcess(const QString& path) {
    try {
        ProcessLock probe(path);
        return false;
    } catch (const DbError& e) {
        return e.code() == SQLITE_BUSY;
    }
}

int64_t PatchDatabase::rowCount(const QString& tableName) {
    Statement st(*m_db, QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(tableName));
    st.step();
    return st.int64(0);
}

bool PatchDatabase::hasTable(const QString& tableName) {
    Statement st(*m_db,
                 "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    st.bind(1, tableName);
    return st.step();
}

}  // namespace wendle
