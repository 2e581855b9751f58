#include <unistd.h>

#include <QCoreApplication>
#include <iostream>

#include "CliCommand.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return wendle::cli::run(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
}
