// wendle-cli-completion: writes the bash completion of wendle-cli, for the build to install.
#include <QCoreApplication>
#include <QSaveFile>
#include <cstdio>

#include "Completion.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: wendle-cli-completion OUTPUT\n", stderr);
        return 2;
    }
    QSaveFile file(args.at(1));
    const QByteArray script = wendle::cli::bashCompletion().toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(script) != script.size() || !file.commit()) {
        std::fprintf(stderr, "wendle-cli-completion: %s: %s\n", qPrintable(args.at(1)),
                     qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
