#pragma once

#include <QString>
#include <memory>

#include "database/Sqlite.h"

namespace wendle {

class Settings;

// The open patch database. No other process may use the file while any PatchDatabase of
// this process has it open; windows of this process may each open their own.
class PatchDatabase {
public:
    // Throws DbError: file missing, wrong password, in use by another process.
    PatchDatabase(const QString& path, const QString& password);
    static std::unique_ptr<PatchDatabase> open(const Settings& settings);
    // Creates a new file with the four tables; refuses an existing file.
    static std::unique_ptr<PatchDatabase> create(const QString& path, const QString& password);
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
    PatchDatabase(const QString& path, const QString& password, CreateTag);

    class ProcessLock;
    std::unique_ptr<ProcessLock> m_lock;  // released after the connection closes
    std::unique_ptr<Database> m_db;
    QString m_path;
};

}  // namespace wendle
