#include "database/Schema.h"

#include "database/SoftwareLevel.h"
#include "database/Sqlite.h"

namespace wendle {

QStringList fullOutFields() {
    QStringList fields{field::PatchNumber, field::Issue,      field::Class, field::Recommended,
                       field::Status,      field::Product,    field::Flags, field::Description,
                       field::Application, field::Replacement};
    for (const SoftwareLevel& level : currentLevels()) {
        fields << level.column();
    }
    return fields;
}

QStringList oldFullOutFields() {
    QStringList fields{field::PatchNumber, field::Issue,       field::Class,      field::Product,
                       field::Description, field::Application, field::Replacement};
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

QStringList fieldsOf(const QString& tableName) {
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
    return {};
}

void recreateTable(Database& db, const QString& tableName, const QStringList& fields) {
    QString sql = QStringLiteral("DROP TABLE IF EXISTS ") + quoteIdentifier(tableName);
    db.exec(sql);
    QStringList columns;
    for (const QString& f : fields) {
        columns << quoteIdentifier(f) + QStringLiteral(" TEXT");
    }
    sql = QStringLiteral("CREATE TABLE ") + quoteIdentifier(tableName) + QStringLiteral(" (") +
          columns.join(QStringLiteral(", ")) + QLatin1Char(')');
    db.exec(sql);
}

void createSchema(Database& db) {
    recreateTable(db, table::FullOut, fullOutFields());
    recreateTable(db, table::OldFullOut, oldFullOutFields());
    recreateTable(db, table::Loadpatch, loadpatchFields());
    recreateTable(db, table::Firmware, firmwareFields());
}

}  // namespace wendle
