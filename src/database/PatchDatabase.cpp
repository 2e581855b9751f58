#include "database/PatchDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "database/Schema.h"
#include "database/Settings.h"
#include "platform/FileError.h"
#include "platform/ProtectedFiles.h"

using wendle::platform::followLinks;
using wendle::platform::ProtectedFile;
using wendle::platform::quotedPath;
using wendle::platform::specialFileKind;

namespace wendle::database {
namespace {

// The engine keeps these beside the database under its name; a list written over one of
// them would be read back into the database.
const QStringList kJournalSuffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                   QStringLiteral("-shm")};

QString shown(const QString& path) { return quotedPath(path); }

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
// engine fills an empty file as a new database. Only its owner may read it from the first
// byte on (the engine gives its journals the same mode); mode, when given, is the mode it
// takes instead while it is still empty.
int makeEmptyFile(const QString& path, std::optional<mode_t> mode = std::nullopt) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return errno;
    }
    if (mode && ::fchmod(fd, *mode) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(QFile::encodeName(path).constData());
        return error;
    }
    ::close(fd);
    return 0;
}

// Makes the folders on the way to folder that are missing, each open to its owner only: the
// database they are made for is no one else's business. Folders already there keep their
// mode. 0 on success, else the reason.
int makeFolders(const QString& folder) {
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString sofar;
    for (const QString& part : parts) {
        sofar += QLatin1Char('/') + part;
        const QByteArray name = QFile::encodeName(sofar);
        if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
    }
    return QFileInfo(absolute).isDir() ? 0 : ENOTDIR;
}

// Writes the folder's entries to disk, so a file renamed into it stays there after a crash.
int syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return errno;
    }
    const int error = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return error;
}

// The first bytes of a journal that holds a transaction to roll back.
const QByteArray kHotJournalMagic = QByteArray::fromHex("d9d505f920a163d7");

bool hasHotJournal(const QString& path) {
    QFile journal(path + QStringLiteral("-journal"));
    return journal.open(QIODevice::ReadOnly) && journal.read(8) == kHotJournalMagic;
}

// Opens the database once, so the engine rolls back a transaction that a killed writer left
// in its journal; the journal belongs to this file and to no other. The engine writes the
// journal's pages back as they are stored, so the password need not be right for it. The
// reason when a transaction is still waiting in the journal afterwards, else empty.
QString rollBackLeftTransaction(const QString& path, const QString& password) {
    if (!hasHotJournal(path)) {
        return QString();
    }
    sqlite3* db = nullptr;
    QString reason;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) ==
        SQLITE_OK) {
        const QByteArray key = password.toUtf8();
        sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
        if (sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) !=
            SQLITE_OK) {
            reason = QString::fromUtf8(sqlite3_errmsg(db));
        }
    } else {
        reason = QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : "out of memory");
    }
    sqlite3_close(db);
    if (!hasHotJournal(path)) {
        return QString();
    }
    return QStringLiteral("the transaction left in its journal '%1' could not be rolled back (%2)")
        .arg(shown(path + QStringLiteral("-journal")), reason);
}

// Another process's replacement that was killed, or a failed one that could not remove its
// file, leaves NAME.new-XXXXXXXX beside the database. One that no process holds locked and
// that has not been touched for a minute is no one's: removed, with its journal.
void removeStaleReplacements(const QString& path) {
    const QFileInfo info(path);
    const QDir folder = info.dir();
    const QString prefix = info.fileName() + QStringLiteral(".new-");
    const QDateTime aMinuteAgo = QDateTime::currentDateTimeUtc().addSecs(-60);
    for (const QFileInfo& entry :
         folder.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden)) {
        const QString suffix = entry.fileName().mid(prefix.size());
        static const QRegularExpression ours(QStringLiteral("^[0-9a-f]{8}$"));
        if (!ours.match(suffix).hasMatch() || entry.isSymLink() ||
            entry.lastModified().toUTC() > aMinuteAgo) {
            continue;
        }
        const int fd = ::open(QFile::encodeName(entry.filePath()).constData(),
                              O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            continue;
        }
        // Still locked: a replacement in progress; removed while locked, so no one can take
        // it up between the test and the removal.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            for (const QString& suffixOfJournal : QStringList{QString()} + kJournalSuffixes) {
                QFile::remove(entry.filePath() + suffixOfJournal);
            }
        }
        ::close(fd);
    }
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
    removeStaleReplacements(followLinks(path));
    try {
        m_db = std::make_unique<Database>(path, password);
    } catch (const DbError& e) {
        if (e.code() != SQLITE_NOTADB) {
            throw;
        }
        // The engine cannot tell a wrong key from a file that is no database at all.
        throw DbError(e.code(),
                      QStringLiteral("%1: '%2'. The password may be wrong (the DatabasePassword "
                                     "setting, or WENDLE_DB_PASSWORD when it is set), or the "
                                     "file is not a Wendle database.")
                          .arg(e.message(), shown(path)));
    }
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
    int error = makeFolders(QFileInfo(file).absolutePath());
    if (error == 0) {
        error = makeEmptyFile(file);
    }
    if (error != 0) {
        if (error == EEXIST) {
            throw DbError(SQLITE_CANTOPEN, QStringLiteral("'%1' already exists.").arg(shown(path)));
        }
        throw DbError(
            SQLITE_CANTOPEN,
            QStringLiteral("Could not create '%1': %2").arg(shown(path), systemReason(error)));
    }
    return std::unique_ptr<PatchDatabase>(new PatchDatabase(file, password, CreateTag{}));
}

PatchDatabase::Fresh PatchDatabase::buildBeside(const QString& path, const QString& password,
                                                mode_t mode,
                                                const std::function<void(PatchDatabase&)>& fill,
                                                const QString& notDone) {
    refuseEmptyPassword(password);
    // A name of its own: a file of the user's that happens to bear a fixed name is never
    // touched.
    Fresh fresh;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        fresh.path = path + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate(), 8,
                                                          16, QLatin1Char('0'));
        error = makeEmptyFile(fresh.path, mode);
    }
    if (error != 0) {
        throw DbError(SQLITE_CANTOPEN, notDone.arg(shown(path), systemReason(error)));
    }
    try {
        // Locked until it is in place, so no one takes it for one left by a killed process.
        fresh.lock = std::make_unique<ProcessLock>(fresh.path);
        auto db =
            std::unique_ptr<PatchDatabase>(new PatchDatabase(fresh.path, password, CreateTag{}));
        fill(*db);
    } catch (const DbError& e) {
        fresh.lock.reset();
        discard(fresh.path);
        throw DbError(e.code(), notDone.arg(shown(path), e.message()));
    } catch (...) {
        fresh.lock.reset();
        discard(fresh.path);
        throw;
    }
    return fresh;
}

PatchDatabase::Fresh::~Fresh() = default;
PatchDatabase::Fresh::Fresh() = default;
PatchDatabase::Fresh::Fresh(Fresh&&) noexcept = default;

void PatchDatabase::createFilled(const QString& path, const QString& password,
                                 const std::function<void(PatchDatabase&)>& fill) {
    refuseEmptyPassword(password);
    refuseFolder(path);
    if (QFileInfo::exists(path)) {
        throw DbError(SQLITE_CANTOPEN, QStringLiteral("'%1' already exists.").arg(shown(path)));
    }
    // Through a link, the file is made where the link leads.
    const QString file = followLinks(path);
    const QString notCreated = QStringLiteral("'%1' was not created: %2.");
    const QString folder = QFileInfo(file).absolutePath();
    if (const int error = makeFolders(folder); error != 0) {
        throw DbError(SQLITE_CANTOPEN, notCreated.arg(shown(path), systemReason(error)));
    }
    Fresh built = buildBeside(file, password, 0600, fill, notCreated);
    QFile fresh(built.path);
    // Qt's rename never replaces a file that appeared at path meanwhile.
    if (!fresh.rename(file)) {
        const QString reason =
            QFileInfo::exists(file) ? QStringLiteral("it already exists") : fresh.errorString();
        built.lock.reset();
        discard(built.path);
        throw DbError(SQLITE_CANTOPEN, notCreated.arg(shown(path), reason));
    }
    if (const int error = syncFolder(folder); error != 0) {
        throw DbError(SQLITE_IOERR,
                      QStringLiteral("'%1' was created, but its folder could not be written to "
                                     "disk: %2.")
                          .arg(shown(path), systemReason(error)));
    }
}

void PatchDatabase::replace(const QString& path, const QString& password,
                            const std::function<void(PatchDatabase&)>& fill) {
    refuseEmptyPassword(password);
    refuseFolder(path);
    // Through a link, the file it leads to is replaced and the link stays a link.
    const QString target = followLinks(path);
    ProcessLock lock(target);
    removeStaleReplacements(target);
    const QString notReplaced =
        QStringLiteral("'%1' was not replaced: %2; the old database is as it was.");
    struct stat old {};
    if (::stat(QFile::encodeName(target).constData(), &old) != 0) {
        throw DbError(SQLITE_CANTOPEN, notReplaced.arg(shown(path), systemReason(errno)));
    }
    // A journal left by a killed writer belongs to the old file: it is rolled back into it
    // now, never separated from it, so a failure or a kill from here on leaves the old file
    // whole, and the new file never meets a journal that is not its own.
    if (const QString problem = rollBackLeftTransaction(target, password); !problem.isEmpty()) {
        throw DbError(SQLITE_CANTOPEN, notReplaced.arg(shown(path), problem));
    }
    // Built beside the old file and swapped in, so a failure keeps the old one. The owner
    // chose who may read the old file; the new one is no more open than it was.
    Fresh fresh = buildBeside(target, password, old.st_mode & 07777, fill, notReplaced);
    if (std::rename(QFile::encodeName(fresh.path).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        const QString reason = systemReason(errno);
        fresh.lock.reset();
        discard(fresh.path);
        throw DbError(SQLITE_CANTOPEN, notReplaced.arg(shown(path), reason));
    }
    if (const int error = syncFolder(QFileInfo(target).absolutePath()); error != 0) {
        throw DbError(SQLITE_IOERR,
                      QStringLiteral("'%1' was replaced, but its folder could not be written to "
                                     "disk: %2.")
                          .arg(shown(path), systemReason(error)));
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
    return wendle::database::hasTable(*m_db, tableName);
}

}  // namespace wendle::database
