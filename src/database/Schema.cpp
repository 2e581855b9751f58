/*
 * Defines the field lists of the tables the patch database uses, and the checks and statements
 * built on them. Each list function gives names in table order; the two FULL OUT lists join a
 * fixed patch-field array to level columns. fieldsOf picks a list by table name, requireTable
 * checks a live table against needed names before anything reads it, and createTable,
 * recreateTable and createSchema make tables from the same lists, so the columns created and the
 * columns checked stay alike.
 */
#include "database/Schema.h"

#include <QDir>

#include "database/FullOutFields.h"
#include "database/SoftwareLevel.h"
#include "database/Sqlite.h"

namespace wendle::database {

QStringList fullOutFields() {
    QStringList fields;
    // Patch fields come first and level columns after, in currentLevels() order, the order
    // PatchRecord::levels keeps.
    for (const auto& patchField : kFullOutPatchFields) {
        fields << patchField.name.toString();
    }
    for (const SoftwareLevel& level : currentLevels()) {
        fields << level.column();
    }
    return fields;
}

QStringList oldFullOutFields() {
    QStringList fields;
    for (const auto& patchField : kOldFullOutPatchFields) {
        fields << patchField.name.toString();
    }
    // The old table's level columns come from oldLevels(), a list of its own, not from the current
    // levels.
    for (const SoftwareLevel& level : oldLevels()) {
        fields << level.column();
    }
    return fields;
}

QStringList loadpatchFields() { return {field::PatchNumber, field::Issue, field::Software}; }

QStringList firmwareFields() {
    return {field::Card,
            field::PwaCode,
            field::FirmwareName,
            field::FirmVersion,
            field::Prom,
            field::PromVersion,
            QStringLiteral("ID"),
            QStringLiteral("DATE"),
            QStringLiteral("ENTERED BY"),
            field::ReasonForChange};
}

QStringList lastUpdateChangesFields() {
    return {field::Kind,     field::PatchNumber, field::Issue,       field::Class,
            field::OldValue, field::NewValue,    field::Description, field::Recommended};
}

QStringList updateHistoryFields() {
    return {field::UpdateNumber,
            field::PreviousDate,
            field::DocumentDate,
            field::UpdateTime,
            QStringLiteral("NEW"),
            QStringLiteral("REMOVED"),
            QStringLiteral("STATUS CHANGED"),
            QStringLiteral("RECOMMENDED CHANGED"),
            QStringLiteral("REPLACEMENT CHANGED")};
}

QStringList changeHistoryFields() {
    // CHANGE HISTORY is LAST UPDATE CHANGES with UPDATE NUMBER in front, so each change row says
    // which update made it.
    return QStringList{field::UpdateNumber} + lastUpdateChangesFields();
}

bool hasTable(const Database& db, const QString& tableName) {
    // sqlite_master lists tables and views alike; type='table' leaves views out, and NOCASE lets
    // "full out" find "FULL OUT".
    Statement st(db, "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE NOCASE");
    st.bind(1, tableName);
    // A first row means a match; no row gives false.
    return st.step();
}

QStringList fieldsOf(const QString& tableName) {
    // Each test ignores letter case; a name none of them match, such as PATCH LAST CHANGED, falls
    // through to the empty list.
    if (tableName.compare(table::FullOut, Qt::CaseInsensitive) == 0) {
        return fullOutFields();
    }
    if (tableName.compare(table::OldFullOut, Qt::CaseInsensitive) == 0) {
        return oldFullOutFields();
    }
    if (tableName.compare(table::Loadpatch, Qt::CaseInsensitive) == 0) {
        return loadpatchFields();
    }
    if (tableName.compare(table::Firmware, Qt::CaseInsensitive) == 0) {
        return firmwareFields();
    }
    if (tableName.compare(table::LastUpdateChanges, Qt::CaseInsensitive) == 0) {
        return lastUpdateChangesFields();
    }
    if (tableName.compare(table::UpdateHistory, Qt::CaseInsensitive) == 0) {
        return updateHistoryFields();
    }
    if (tableName.compare(table::ChangeHistory, Qt::CaseInsensitive) == 0) {
        return changeHistoryFields();
    }
    return {};
}

QStringList requireTable(const Database& db, const QString& tableName, const QStringList& needed) {
    // Views are selected as well, so that one can be reported as a view rather than as missing.
    Statement kind(db,
                   "SELECT type FROM sqlite_master WHERE name = ?1 COLLATE NOCASE AND type IN "
                   "('table', 'view')");
    kind.bind(1, tableName);
    const QString file = QDir::toNativeSeparators(db.path());
    if (!kind.step()) {
        throw DbError(dberr::TableNotFound,
                      QStringLiteral("Could not find table '%1' in '%2'.").arg(tableName, file));
    }
    if (kind.text(0) != QLatin1String("table")) {
        throw DbError(dberr::TableNotFound,
                      QStringLiteral("'%1' in '%2' is a view, not a table.").arg(tableName, file));
    }
    // LIMIT 0 reads no rows; preparing the statement is enough to learn the column names as the
    // database spells them.
    Statement columns(db, QStringLiteral("SELECT * FROM ") + quoteIdentifier(tableName) +
                              QStringLiteral(" LIMIT 0"));
    QStringList fields;
    for (int c = 0; c < columns.columnCount(); ++c) {
        fields << columns.columnName(c);
    }
    QStringList missing;
    for (const QString& f : needed) {
        // Each lacking name is reported once, in the order given, even when needed lists it twice
        // in different cases.
        if (!fields.contains(f, Qt::CaseInsensitive) && !missing.contains(f, Qt::CaseInsensitive)) {
            missing << f;
        }
    }
    if (!missing.isEmpty()) {
        throw missingFields(tableName, missing);
    }
    return fields;
}

DbError missingFields(const QString& tableName, const QStringList& fields) {
    // Example: fields A and B of table X give "table 'X' has no fields 'A', 'B'."; a single field
    // says "field" instead.
    const QString names =
        QLatin1Char('\'') + fields.join(QStringLiteral("', '")) + QLatin1Char('\'');
    return DbError(
        dberr::ItemNotFound,
        QStringLiteral("Item not found in this collection: table '%1' has no %2 %3.")
            .arg(tableName, fields.size() == 1 ? QStringLiteral("field") : QStringLiteral("fields"),
                 names));
}

std::vector<ColumnDeclaration> textColumns(const QStringList& fields) {
    std::vector<ColumnDeclaration> columns;
    columns.reserve(static_cast<size_t>(fields.size()));
    for (const QString& f : fields) {
        columns.push_back({f});
    }
    return columns;
}

void createTable(Database& db, const QString& tableName,
                 const std::vector<ColumnDeclaration>& columns, TableCreation creation) {
    QStringList declared;
    for (const ColumnDeclaration& c : columns) {
        // Each column becomes "name TYPE" with the name quoted, since our names hold spaces and
        // slashes.
        declared << quoteIdentifier(c.name) + QLatin1Char(' ') + c.type;
    }
    db.exec((creation == TableCreation::IfMissing ? QStringLiteral("CREATE TABLE IF NOT EXISTS ")
                                                  : QStringLiteral("CREATE TABLE ")) +
            quoteIdentifier(tableName) + QStringLiteral(" (") +
            declared.join(QStringLiteral(", ")) + QLatin1Char(')'));
}

void recreateTable(Database& db, const QString& tableName, const QStringList& fields) {
    // Dropping first discards the old rows and columns; IF EXISTS lets the same call also make a
    // table that was not there.
    db.exec(QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdentifier(tableName));
    createTable(db, tableName, textColumns(fields));
}

void createSchema(Database& db) {
    // Each of the four tables goes through recreateTable, in the order FULL OUT, OLD FULL OUT,
    // Loadpatch, UK FIRMWARE; the history and change tables are not made here.
    recreateTable(db, table::FullOut, fullOutFields());
    recreateTable(db, table::OldFullOut, oldFullOutFields());
    recreateTable(db, table::Loadpatch, loadpatchFields());
    recreateTable(db, table::Firmware, firmwareFields());
}

}  // namespace wendle::database
