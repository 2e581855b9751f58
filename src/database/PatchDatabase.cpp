#include "database/PatchDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "database/Schema.h"
#include "database/Settings.h"
#include "platform/FileError.h"
#include "platform/ProtectedFiles.h"

namespace wendle {
namespace {

// The engine keeps these beside the database under its name; a list written over one of
// them would be read back into the database.
const QStringList kJournalSuffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                   QStringLiteral("-shm")};

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The engine would take an empty password for no encryption at all, and fail over it with
// "not an error".
void refuseEmptyPassword(const QString& password) {
    if (password.isEmpty()) {
        throw DbError(dberr::InvalidPassword,
                      QStringLiteral("Not a valid password: the database password (the "
                                     "DatabasePassword setting) is empty."));
    }
}

// Makes an empty file that was not there (0 on success, else the reason), so that a file
// someone else makes meanwhile is never taken for ours and removed after a failure. The
// engine fills an empty file as a new database.
int makeEmptyFile(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

// Removes a database file this process made, with the journal a failed write left beside it
// (which would otherwise be taken for the journal of the next file of that name).
void discard(const QString& path) {
    QFile::remove(path);
    for (const QString& suffix : kJournalSuffixes) {
        QFile::remove(path + suffix);
    }
}

}  // namespace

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
            // Without waiting: a FIFO put in the file's place must not hold the program up.
            const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) {
                throw DbError(SQLITE_CANTOPEN, QStringLiteral("Could not open '%1': %2")
                                                   .arg(shown(path), systemReason(errno)));
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                ::close(fd);
                throw inUse(path);
            }
            struct stat opened {};
            struct stat named {};
            if (::fstat(fd, &opened) == 0 && ::stat(name.constData(), &named) == 0 &&
                opened.st_dev == named.st_dev && opened.st_ino == named.st_ino &&
                S_ISREG(opened.st_mode)) {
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
        return DbError(SQLITE_BUSY,
                       QStringLiteral("Could not use '%1'; file already in use.").arg(shown(path)));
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
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("'%1' is a folder, not a database file.").arg(shown(path)));
    }
    if (const QString kind = specialFileKind(path); !kind.isEmpty()) {
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("'%1' is %2, not a database file.").arg(shown(path), kind));
    }
}

PatchDatabase::PatchDatabase(const QString& path, const QString& password) : m_path(path) {
    refuseEmptyPassword(password);
    refuseFolder(path);
    if (!QFileInfo(path).isFile()) {
        throw DbError(SQLITE_CANTOPEN,
                      QStringLiteral("Could not find file '%1'.").arg(shown(path)));
    }
    m_lock = std::make_unique<ProcessLock>(path);
    m_db = std::make_unique<Database>(path, password);
    protect();
}

PatchDatabase::PatchDatabase(const QString& path, const QString& password, CreateTag)
    : m_path(path) {
    try {
        m_db = std::make_unique<Database>(path, password, Database::Mode::Create);
        m_lock = std::make_unique<ProcessLock>(path);
        protect();
        Transaction tx(*m_db);
        createSchema(*m_db);
        tx.commit();
    } catch (...) {
        // Half a database would trip up every later command.
        m_protection.reset();
        m_db.reset();
        m_lock.reset();
        discard(path);
        throw;
    }
}

void PatchDatabase::protect() {
    m_protection = std::make_unique<ProtectedFile>(
        m_path, QStringLiteral("It is the open patch database '%1'").arg(shown(m_path)),
        kJournalSuffixes,
        QStringLiteral("It is a journal file of the open patch database '%1'").arg(shown(m_path)));
}

std::unique_ptr<PatchDatabase> PatchDatabase::open(const Settings& settings) {
    QString problem = settings.problem();
    if (problem.isEmpty()) {
        problem = settings.databasePathProblem();
    }
    if (!problem.isEmpty()) {
        throw DbError(SQLITE_CANTOPEN, problem);
    }
    return std::make_unique<PatchDatabase>(settings.databasePath(), settings.databasePassword());
}

std::unique_ptr<PatchDatabase> PatchDatabase::create(const QString& path, const QString& password) {
    refuseEmptyPassword(password);
    refuseFolder(path);
    // Through a link, the file is made where the link leads.
    const QString file = followLinks(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    if (const int error = makeEmptyFile(file); error != 0) {
        if (error == EEXIST) {
            throw DbError(SQLITE_CANTOPEN, QStringLiteral("'%1' already exists.").arg(shown(path)));
        }
        throw DbError(
            SQLITE_CANTOPEN,
            QStringLiteral("Could not create '%1': %2").arg(shown(path), systemReason(error)));
    }
    return std::unique_ptr<PatchDatabase>(new PatchDatabase(file, password, CreateTag{}));
}

QString PatchDatabase::buildBeside(const QString& path, const QString& password,
                                   const std::function<void(PatchDatabase&)>& fill,
                                   const QString& notDone) {
    refuseEmptyPassword(password);
    // A name of its own: a file of the user's that happens to bear a fixed name is never
    // touched.
    QString fresh;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        fresh = path + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                     QLatin1Char('0'));
        error = makeEmptyFile(fresh);
    }
    if (error != 0) {
        throw DbError(SQLITE_CANTOPEN, notDone.arg(shown(path), systemReason(error)));
    }
    try {
        auto db = std::unique_ptr<PatchDatabase>(new PatchDatabase(fresh, password, CreateTag{}));
        fill(*db);
    } catch (const DbError& e) {
        discard(fresh);
        throw DbError(e.code(), notDone.arg(shown(path), e.message()));
    } catch (...) {
        discard(fresh);
        throw;
    }
    return fresh;
}

void PatchDatabase::createFilled(const QString& path, const QString& password,
                                 const std::function<void(PatchDatabase&)>& fill) {
    refuseEmptyPassword(password);
    refuseFolder(path);
    if (QFileInfo::exists(path)) {
        throw DbError(SQLITE_CANTOPEN, QStringLiteral("'%1' already exists.").arg(shown(path)));
    }
    // Through a link, the file is made where the link leads.
    const QString file = followLinks(path);
    QDir().mkpath(QFileInfo(file).absolutePath());
    const QString notCreated = QStringLiteral("'%1' was not created: %2.");
    QFile fresh(buildBeside(file, password, fill, notCreated));
    // Qt's rename never replaces a file that appeared at path meanwhile.
    if (!fresh.rename(file)) {
        const QString reason =
            QFileInfo::exists(file) ? QStringLiteral("it already exists") : fresh.errorString();
        discard(fresh.fileName());
        throw DbError(SQLITE_CANTOPEN, notCreated.arg(shown(path), reason));
    }
}

void PatchDatabase::replace(const QString& path, const QString& password,
                            const std::function<void(PatchDatabase&)>& fill) {
    refuseEmptyPassword(password);
    refuseFolder(path);
    // Through a link, the file it leads to is replaced and the link stays a link.
    const QString target = followLinks(path);
    ProcessLock lock(target);
    const QString notReplaced =
        QStringLiteral("'%1' was not replaced: %2; the old database is as it was.");
    struct stat old {};
    if (::stat(QFile::encodeName(target).constData(), &old) != 0) {
        throw DbError(SQLITE_CANTOPEN, notReplaced.arg(shown(path), systemReason(errno)));
    }
    // Built beside the old file and swapped in, so a failure keeps the old one.
    const QString fresh = buildBeside(target, password, fill, notReplaced);
    // A journal left by a writer of the old file that was killed would be rolled back into
    // the new file at its first open and ruin it. The old file is going: so is its journal.
    for (const QString& base : QStringList{target, path}) {
        for (const QString& suffix : kJournalSuffixes) {
            const QString leftover = base + suffix;
            if (QFileInfo::exists(leftover) && !QFile::remove(leftover)) {
                discard(fresh);
                throw DbError(SQLITE_CANTOPEN,
                              QStringLiteral("Could not remove '%1'; the database was not "
                                             "replaced.")
                                  .arg(shown(leftover)));
            }
        }
    }
    // The owner chose who may read the old file; the new one is no more open than it was.
    if (::chmod(QFile::encodeName(fresh).constData(), old.st_mode & 07777) != 0 ||
        std::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(target).constData()) !=
            0) {
        const QString reason = systemReason(errno);
        discard(fresh);
        throw DbError(SQLITE_CANTOPEN, notReplaced.arg(shown(path), reason));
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
