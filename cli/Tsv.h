#pragma once

#include <QString>
#include <QStringList>
#include <iosfwd>

namespace wendle::database {
class Database;
class Statement;
struct Query;
}  // namespace wendle::database

namespace wendle::cli {

// TSV as the command line writes it: no value as \N; backslash, tab, CR, LF and NUL escaped;
// a byte of a file name that is not UTF-8 as \xNN.
QString tsvValue(const QString& value);
QString tsvLine(const QStringList& values);

// Writes a statement's field names and then every row it gives.
void writeTsv(std::ostream& out, database::Statement& statement);
// Runs a query (every field of its rows, in its order) and writes the answer.
void writeTsv(std::ostream& out, const database::Database& db, const database::Query& query);
// Writes a whole table in its order.
void writeTable(std::ostream& out, const database::Database& db, const QString& tableName);

}  // namespace wendle::cli
