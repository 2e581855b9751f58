#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "database/DbError.h"

namespace wendle::database {

class Database;

// Table and field names exactly as the patch database has always spelled them.
namespace table {
inline const QString FullOut = QStringLiteral("FULL OUT");
inline const QString OldFullOut = QStringLiteral("OLD FULL OUT");
inline const QString Loadpatch = QStringLiteral("Loadpatch");
inline const QString Firmware = QStringLiteral("UK FIRMWARE");
// What the last completed update changed in FULL OUT; made by the first update that needs it.
inline const QString LastUpdateChanges = QStringLiteral("LAST UPDATE CHANGES");
// One row per recorded update, oldest first, and the changes of each: kept with every update
// in the same transaction, the oldest dropped beyond ChangeHistoryUpdates.
inline const QString UpdateHistory = QStringLiteral("UPDATE HISTORY");
inline const QString ChangeHistory = QStringLiteral("CHANGE HISTORY");
// Each patch number of CHANGE HISTORY with the last update that changed it, kept with it: what
// the register asks for every listing, without reading the whole history.
inline const QString PatchLastChanged = QStringLiteral("PATCH LAST CHANGED");
}  // namespace table

namespace field {
inline const QString PatchNumber = QStringLiteral("PATCH NUMBER");
inline const QString Issue = QStringLiteral("ISSUE");
inline const QString Class = QStringLiteral("CLASS");
inline const QString Recommended = QStringLiteral("RECOMMENDED");
inline const QString Status = QStringLiteral("STATUS");
inline const QString Product = QStringLiteral("PRODUCT");
inline const QString Flags = QStringLiteral("SCTY/PRVN/SFTY/PSTN");
inline const QString Description = QStringLiteral("DESCRIPTION");
inline const QString Application = QStringLiteral("APPLICATION AND COMPONENTS");
inline const QString Replacement = QStringLiteral("Replacement");
inline const QString Software = QStringLiteral("software");
inline const QString Card = QStringLiteral("CARD");
inline const QString PwaCode = QStringLiteral("PWA CODE");
inline const QString FirmwareName = QStringLiteral("FIRMWARE");
inline const QString FirmVersion = QStringLiteral("FIRM VERSION");
inline const QString Prom = QStringLiteral("PROM");
inline const QString PromVersion = QStringLiteral("PROM VERSION");
inline const QString ReasonForChange = QStringLiteral("Reason for change");
inline const QString Kind = QStringLiteral("KIND");
inline const QString OldValue = QStringLiteral("OLD VALUE");
inline const QString NewValue = QStringLiteral("NEW VALUE");
inline const QString UpdateNumber = QStringLiteral("UPDATE NUMBER");
inline const QString PreviousDate = QStringLiteral("PREVIOUS DATE");
inline const QString DocumentDate = QStringLiteral("DOCUMENT DATE");
inline const QString UpdateTime = QStringLiteral("UPDATE TIME");
}  // namespace field

// Field names of each table in table order.
QStringList fullOutFields();     // ten patch fields, then the 18 current level columns
QStringList oldFullOutFields();  // seven patch fields, then the 17 old level columns
QStringList loadpatchFields();
QStringList firmwareFields();  // ten fields; the firmware grid lays out ten columns
// KIND, PATCH NUMBER, ISSUE, CLASS, OLD VALUE, NEW VALUE, DESCRIPTION, RECOMMENDED
QStringList lastUpdateChangesFields();
// UPDATE NUMBER, PREVIOUS DATE, DOCUMENT DATE, UPDATE TIME, then the five counts: NEW, REMOVED,
// STATUS CHANGED, RECOMMENDED CHANGED, REPLACEMENT CHANGED
QStringList updateHistoryFields();
// UPDATE NUMBER, then the fields of LAST UPDATE CHANGES
QStringList changeHistoryFields();
QStringList fieldsOf(const QString& tableName);  // empty for a table we do not define

// The fields of a table as the database names them, in table order, once it is known that
// the table is there, is a table and not a view (a view has no row order of its own), and
// holds every needed field (names ignore letter case). Otherwise throws DbError naming the
// table and what it lacks, so that nothing reads a table that would answer wrongly.
// Whether the database holds a table (not a view) of that name, in any letter case.
bool hasTable(const Database& db, const QString& tableName);

QStringList requireTable(const Database& db, const QString& tableName,
                         const QStringList& needed = {});
// "Item not found in this collection." naming the table and the fields it lacks.
DbError missingFields(const QString& tableName, const QStringList& fields);

// A column of a table we make: its name and the type it is declared with.
struct ColumnDeclaration {
    QString name;
    QString type = QStringLiteral("TEXT");
};
// Each field declared TEXT, as every field of the patch database's tables is.
std::vector<ColumnDeclaration> textColumns(const QStringList& fields);

// CREATE TABLE [name] ([field] TYPE, [field] TYPE, ...): every table we make is made by this
// statement, names bracketed (ours hold spaces and slashes). The engine keeps its text as the
// table's schema, so databases made before and after must find the same spelling. IfMissing
// leaves a table (or view) already of that name as it is; the kept text is the same either way.
enum class TableCreation { New, IfMissing };
void createTable(Database& db, const QString& tableName,
                 const std::vector<ColumnDeclaration>& columns,
                 TableCreation creation = TableCreation::New);

// The four tables, every field TEXT. Drops nothing: for a new database.
void createSchema(Database& db);
// Replaces one of our tables (or a table of any name) with the given fields, all TEXT.
void recreateTable(Database& db, const QString& tableName, const QStringList& fields);

}  // namespace wendle::database
