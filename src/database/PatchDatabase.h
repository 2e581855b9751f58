#pragma once

#include <sys/types.h>

#include <QString>
#include <functional>
#include <memory>

#include "database/Sqlite.h"

namespace wendle::platform {
class ProtectedFile;
}  // namespace wendle::platform

namespace wendle::database {

class Settings;

// The open patch database. No other process may use the file while any PatchDatabase of
// this process has it open; windows of this process may each open their own.
class PatchDatabase {
public:
    // Throws DbError: file missing, empty or wrong password, in use by another process.
    PatchDatabase(const QString& path, const QString& password);
    static std::unique_ptr<PatchDatabase> open(const Settings& settings);
    // Creates a new file with the four tables; refuses an existing file and an empty
    // password. A create that fails leaves no file behind.
    static std::unique_ptr<PatchDatabase> create(const QString& path, const QString& password);
    // Makes a new database file at path with the four tables, which fill fills; refuses an
    // existing file. The file is built beside path and appears there only when whole: any
    // failure leaves no file. Throws DbError ("'path' was not created: " and the reason), or
    // what else fill throws.
    static void createFilled(const QString& path, const QString& password,
                             const std::function<void(PatchDatabase&)>& fill);
    // Replaces the database file at path by a new one with the four tables, which fill
    // fills. Through a link, the file the link leads to is replaced; the new file takes the
    // old one's permissions. The old file stays locked from the start until the new one is in
    // place, so a command started meanwhile fails as "in use" rather than writing into a file that
    // is about to go; any failure before the swap leaves the old file as it was and no new one.
    // Throws DbError (a failed write: "'path' was not replaced: " and the reason), or what else
    // fill throws.
    static void replace(const QString& path, const QString& password,
                        const std::function<void(PatchDatabase&)>& fill);
    // Throws DbError when path names a folder, a FIFO or a device, which no open or create
    // can use.
    static void refuseFolder(const QString& path);
    ~PatchDatabase();

    // True when another process holds the file open as a patch database.
    static bool inUseByAnotherProcess(const QString& path);

    Database& db() { return *m_db; }
    const QString& path() const { return m_path; }

    // Rows of a table (0 for an empty table); throws when the table is missing.
    int64_t rowCount(const QString& tableName);
    bool hasTable(const QString& tableName);

private:
    struct CreateTag {};
    // Gives the four tables to path, an empty file this process has just made; removes it
    // when that fails.
    PatchDatabase(const QString& path, const QString& password, CreateTag);
    void protect();
    class ProcessLock;
    // A new file built beside the one it is for, locked until it is in place.
    struct Fresh {
        Fresh();
        Fresh(Fresh&&) noexcept;
        ~Fresh();
        QString path;
        std::unique_ptr<ProcessLock> lock;
    };
    // Builds the new file for path beside it, with the given mode from the start. A DbError
    // on the way comes out as notDone, with the path for %1 and the engine's reason for %2.
    static Fresh buildBeside(const QString& path, const QString& password, mode_t mode,
                             const std::function<void(PatchDatabase&)>& fill,
                             const QString& notDone);

    std::unique_ptr<ProcessLock> m_lock;  // released after the connection closes
    std::unique_ptr<Database> m_db;
    std::unique_ptr<platform::ProtectedFile> m_protection;  // no output may replace the open file
    QString m_path;
};

}  // namespace wendle::database
