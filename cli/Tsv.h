#pragma once

#include <QString>
#include <QStringList>
#include <iosfwd>

namespace wendle {
class Statement;
}

namespace wendle::cli {

// TSV as the command line writes it: no value as \N; backslash, tab, CR, LF and NUL escaped.
QString tsvValue(const QString& value);
QString tsvLine(const QStringList& values);

// Writes a statement's field names and then every row it gives.
void writeTsv(std::ostream& out, Statement& statement);

}  // namespace wendle::cli
