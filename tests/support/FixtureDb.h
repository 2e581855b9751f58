#pragma once

#include <QMap>
#include <QTemporaryDir>
#include <memory>

#include "database/PatchDatabase.h"
#include "database/Settings.h"

namespace wendle::test {

// A patch database in a temporary folder, with a settings file that points at it.
// Rows are given as field → value; fields left out hold no value.
class FixtureDb {
public:
    using Row = QMap<QString, QString>;

    FixtureDb();
    ~FixtureDb();

    void add(const QString& table, const Row& row);
    void addPatch(const Row& row) { add(QStringLiteral("FULL OUT"), row); }
    void addLoadpatch(const QString& patch, const QString& issue, const QString& software);
    // Closes this process's handle so a window can open its own (it shares anyway).
    void close() { m_db.reset(); }

    const QString& path() const { return m_path; }
    const QString& iniPath() const { return m_ini; }
    database::Settings& settings() { return *m_settings; }
    database::PatchDatabase& db();
    QString dir() const { return m_dir.path(); }

    static const QString kPassword;

private:
    QTemporaryDir m_dir;
    QString m_path;
    QString m_ini;
    std::unique_ptr<database::PatchDatabase> m_db;
    std::unique_ptr<database::Settings> m_settings;
};

// A whole table as text in table order, one line per row: values joined with "|", no value
// written "<null>".
QStringList tableText(database::Database& db, const QString& table);
// The statement the engine keeps for a table, which every later open of the file reads; null
// when there is no such table.
QString storedStatement(const database::Database& db, const QString& table);

// A patch row with the fields a search needs: patch number, issue, status "RELEASED",
// recommended " ", a description and an application text.
FixtureDb::Row patchRow(const QString& number, const QString& description,
                        const FixtureDb::Row& extra = {});

}  // namespace wendle::test
