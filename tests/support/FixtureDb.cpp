/*
 * Builds a patch database and a settings file that points at it inside a temporary folder, and
 * offers helpers to fill and read it in tests. The constructor writes the ini file, then loads
 * Settings from it and creates the database. Later writes go through db(), which reopens the file
 * with the same password if close() dropped the handle. add() turns a field map into one value per
 * table field, in the table's own field order, before handing it to TableWriter. tableText,
 * storedStatement and patchRow read back tables and build typical patch rows.
 */
#include "support/FixtureDb.h"

#include <QSettings>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "database/TableWriter.h"

using wendle::database::Database;
using wendle::database::fieldsOf;
using wendle::database::PatchDatabase;
using wendle::database::quoteIdentifier;
using wendle::database::Settings;
using wendle::database::Statement;
using wendle::database::TableWriter;

namespace wendle::test {

const QString FixtureDb::kPassword = QStringLiteral("test-pw");

FixtureDb::FixtureDb() {
    m_path = m_dir.filePath(QStringLiteral("full.db"));
    m_ini = m_dir.filePath(QStringLiteral("wendle.ini"));
    {
        // The inner scope destroys the QSettings before Settings is built, so the values are
        // written to the file before it is read.
        QSettings ini(m_ini, QSettings::IniFormat);
        ini.setValue(QStringLiteral("DatabasePath"), m_path);
        ini.setValue(QStringLiteral("DatabasePassword"), kPassword);
        ini.setValue(QStringLiteral("SupportPageAddress"),
                     QStringLiteral("http://support.example/wendle"));
        ini.setValue(QStringLiteral("SupportEmail"), QStringLiteral("help@example.com"));
        ini.setValue(QStringLiteral("AuthorName"), QStringLiteral("A. Author"));
    }
    m_settings = std::make_unique<Settings>(m_ini);
    m_db = PatchDatabase::create(m_path, kPassword);
}

FixtureDb::~FixtureDb() = default;

PatchDatabase& FixtureDb::db() {
    // After close() has reset the handle, the next call reopens the existing file rather than
    // creating it again.
    if (!m_db) {
        m_db = std::make_unique<PatchDatabase>(m_path, kPassword);
    }
    return *m_db;
}

void FixtureDb::add(const QString& table, const Row& row) {
    const QStringList fields = fieldsOf(table);
    QStringList values;
    // Values follow fieldsOf(table) order, with an empty QString wherever the row gives no value
    // for that field.
    for (const QString& f : fields) {
        values << (row.contains(f) ? row.value(f) : QString());
    }
    // Every key must be a field of the table, or add throws invalid_argument and writes nothing,
    // because the check runs before the TableWriter.
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (!fields.contains(it.key())) {
            throw std::invalid_argument(("unknown field " + it.key()).toStdString());
        }
    }
    TableWriter(db().db(), table, fields).write(values);
}

void FixtureDb::addLoadpatch(const QString& patch, const QString& issue, const QString& software) {
    add(QStringLiteral("Loadpatch"), {{QStringLiteral("PATCH NUMBER"), patch},
                                      {QStringLiteral("ISSUE"), issue},
                                      {QStringLiteral("software"), software}});
}

QStringList tableText(Database& db, const QString& table) {
    // Sorting by rowid gives insertion order, so rows come back in the order add() wrote them.
    Statement st(db, "SELECT * FROM " + quoteIdentifier(table) + " ORDER BY rowid");
    QStringList rows;
    while (st.step()) {
        QStringList row;
        for (int c = 0; c < st.columnCount(); ++c) {
            // NULL and empty text stay distinct, so a row of "1", "" and NULL reads "1||<null>".
            row << (st.isNull(c) ? QStringLiteral("<null>") : st.text(c));
        }
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

QString storedStatement(const Database& db, const QString& table) {
    // The table name is bound as ?1, and a name with no matching table gives no row, so the
    // function returns a null QString.
    Statement st(db, "SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?1");
    st.bind(1, table);
    return st.step() ? st.text(0) : QString();
}

FixtureDb::Row patchRow(const QString& number, const QString& description,
                        const FixtureDb::Row& extra) {
    FixtureDb::Row row{
        {QStringLiteral("PATCH NUMBER"), number},
        {QStringLiteral("ISSUE"), QStringLiteral("1")},
        {QStringLiteral("CLASS"), QStringLiteral("A")},
        {QStringLiteral("RECOMMENDED"), QStringLiteral(" ")},
        {QStringLiteral("STATUS"), QStringLiteral("RELEASED")},
        {QStringLiteral("DESCRIPTION"), description},
        {QStringLiteral("APPLICATION AND COMPONENTS"), QStringLiteral("Call handling")}};
    // insert replaces a key that is already present, so extra can override the defaults; for
    // example, {"STATUS","WITHDRAWN"} replaces "RELEASED".
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        row.insert(it.key(), it.value());
    }
    return row;
}

}  // namespace wendle::test
