#pragma once

#include <QString>
#include <QStringList>

namespace wendle::cli {

// TSV as the command line writes it: no value as \N; backslash, tab, CR and LF escaped.
QString tsvValue(const QString& value);
QString tsvLine(const QStringList& values);

}  // namespace wendle::cli
