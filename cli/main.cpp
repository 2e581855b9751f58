#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "CliCommand.h"
#include "platform/FileName.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Arguments keep their bytes, as file names do: a listing named in Latin-1 on a UTF-8
    // system is still found (Qt's own decoding would turn its bytes into U+FFFD).
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << wendle::decodeFileName(argv[i]);
    }
    const int status =
        wendle::cli::run(args, std::cin, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
    // Closing standard output can still fail (a full disk, a network file); run has already
    // reported a failure that showed earlier.
    if (std::fclose(stdout) != 0 && status != 2) {
        std::fprintf(stderr, "wendle-cli: cannot write the output: %s\n", std::strerror(errno));
        return 2;
    }
    return status;
}
