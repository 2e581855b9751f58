#pragma once

#include <QStringList>
#include <sstream>
#include <string>

#include "CliCommand.h"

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

}  // namespace wendle::test
