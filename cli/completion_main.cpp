// wendle-cli-completion: writes the bash completion of wendle-cli, for the build to install.
#include <QCoreApplication>
#include <cstdio>

#include "Completion.h"
#include "platform/FileError.h"
#include "platform/OutputFile.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // QCoreApplication::arguments() includes the program's own name, so two entries means exactly
    // one OUTPUT operand; a wrong count is a usage error with status 2, set apart from status 1
    // for a file error.
    if (args.size() != 2) {
        std::fputs("usage: wendle-cli-completion OUTPUT\n", stderr);
        return 2;
    }
    try {
        wendle::platform::OutputFile file(args.at(1));
        file.write(wendle::cli::bashCompletion().toUtf8());
        // commit runs only after write has returned, and a FileError thrown by the constructor,
        // write or commit lands in the handler below.
        file.commit();
    } catch (const wendle::platform::FileError& e) {
        std::fprintf(stderr, "wendle-cli-completion: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
