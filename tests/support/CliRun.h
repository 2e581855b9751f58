#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <sstream>
#include <string>

#include "CliCommand.h"
#include "support/FixtureDb.h"

namespace wendle::test {

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

// Runs one wendle-cli command line in this process.
inline CliResult runCli(const QStringList& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::run(args, out, err, false);
    return {status, out.str(), err.str()};
}

// The same over a fixture's database and settings file, with standard output as bytes.
struct CliBytes {
    int status;
    QByteArray out;
    std::string err;
};
inline CliBytes runCliOn(const FixtureDb& fx, const QStringList& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int status = cli::run(
        QStringList{QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"), fx.path()}
            << args,
        out, err, false);
    return {status, QByteArray::fromStdString(out.str()), err.str()};
}

// One column of a TSV answer, named by its header, rows in order. An answer without a header
// line, or without that column, is a test failure (and an empty list), never a crash.
inline QStringList tsvColumn(const std::string& tsv, const QString& header) {
    QStringList lines = QString::fromStdString(tsv).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();  // after the last line end
    }
    if (lines.isEmpty()) {
        ADD_FAILURE() << "the answer has no header line";
        return {};
    }
    const qsizetype column = lines.takeFirst().split(QLatin1Char('\t')).indexOf(header);
    if (column < 0) {
        ADD_FAILURE() << "the answer has no column " << header.toStdString() << ":\n" << tsv;
        return {};
    }
    QStringList values;
    for (const QString& line : lines) {
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (column >= cells.size()) {
            ADD_FAILURE() << "a row is short of column " << header.toStdString() << ": "
                          << line.toStdString();
        }
        values << cells.value(column);
    }
    return values;
}

}  // namespace wendle::test
