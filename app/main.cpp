#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <cstring>
#include <iostream>

#include "browser/gui/Wendle.h"
#include "database/Settings.h"
#include "platform/gui/QtDialogs.h"

namespace {

// Every size rendered into the resources, so each place picks a sharp one.
QIcon applicationIcon() {
    QIcon icon;
    QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        icon.addFile(it.next());
    }
    return icon;
}

}  // namespace

int main(int argc, char** argv) {
    // Answered before Qt starts, so it works where no display is.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "wendle " WENDLE_VERSION "\n";
            return std::cout.flush() ? 0 : 1;
        }
    }
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Wendle"));
    QApplication::setApplicationName(QStringLiteral("Wendle"));
    QApplication::setApplicationVersion(QStringLiteral(WENDLE_VERSION));
    // Desktops match the running windows to the launcher by this name.
    QApplication::setDesktopFileName(QStringLiteral(WENDLE_APP_ID));
    QApplication::setWindowIcon(applicationIcon());
    wendle::Settings settings;
    wendle::QtDialogs dialogs;
    wendle::Wendle window(settings, dialogs);
    if (!window.load()) {
        return 1;  // the "ERROR #" box has been shown
    }
    return app.exec();
}
