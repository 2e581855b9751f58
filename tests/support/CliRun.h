#pragma once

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

}  // namespace wendle::test
