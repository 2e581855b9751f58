#include "database/PatchDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            throw DbError(SQLITE_CANTOPEN, QStringLiteral("unable to open database file"));
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            throw DbError(SQLITE_BUSY, QStringLiteral("Could not use '%1'; file already in use.")
                                           .arg(QDir::toNativeSeparators(path)));
        }
        held.emplace(m_key, Held{fd, 1});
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

PatchDatabase::PatchDatabase(const QString& path, const QString& password) : m_path(path) {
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
