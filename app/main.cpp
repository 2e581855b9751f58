/*
 * Starts the desktop program after switching off core dumps. It answers --version and --help on
 * standard output without starting Qt. Otherwise it builds the QApplication, names it, and gives
 * it an icon gathered from the resources. One Settings object and one QtDialogs object are passed
 * first to the first-start step and then to the main window. The window is made only if the first
 * start goes through, and the event loop runs only once the window has loaded.
 */
#include <QApplication>
#include <QDirIterator>
#include <QIcon>
#include <cstring>
#include <iostream>

#include "browser/gui/FirstStart.h"
#include "browser/gui/Wendle.h"
#include "database/Settings.h"
#include "old/gui/frmOldWendle.h"
#include "platform/CoreDumps.h"
#include "platform/gui/QtDialogs.h"

namespace {

// Every size rendered into the resources, so each place picks a sharp one.
QIcon applicationIcon() {
    QIcon icon;
    // Looks through :/icons and its subfolders for PNG files only, adding each one as another size
    // of the same icon; with none found the icon stays empty.
    QDirIterator it(QStringLiteral(":/icons"), {QStringLiteral("*.png")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        icon.addFile(it.next());
    }
    return icon;
}

const char* const kUsage =
    "usage: wendle [-h | --help] [--version] [QT-OPTION...]\n"
    "Wendle, the look-up tool for the software patches of Nyvo telephone switches.\n"
    "\n"
    "Opens the patch database that the DatabasePath setting names (default\n"
    "~/.local/share/Wendle/full.db; settings in ~/.config/Wendle/Wendle.ini). When there is\n"
    "no database there yet, it offers to make one from a patch document, the demo data or\n"
    "a Jet database, or to choose another database file.\n"
    "\n"
    "  -h, --help   print this help and exit\n"
    "  --version    print the program's name and version and exit\n"
    "\n"
    "Qt's own options, such as -platform or -style, are taken as well.\n"
    "'man wendle' has more; wendle-cli gives the same searches to scripts.\n";

}  // namespace

int main(int argc, char** argv) {
    wendle::platform::switchOffCoreDumps();
    // Answered before Qt starts, so they work where no display is.
    for (int i = 1; i < argc; ++i) {
        // The first of --version, --help or -h in argv decides, so `wendle -h --version` prints
        // the usage.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::cout << "wendle " WENDLE_VERSION "\n";
            // The exit status shows whether the text was written out: a failed write or flush
            // gives 1.
            return std::cout.flush() ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << kUsage;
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
    wendle::database::Settings settings;
    wendle::platform::QtDialogs dialogs;
    if (!wendle::browser::offerFirstStart(settings, dialogs)) {
        return 0;  // the user quit the first start
    }
    wendle::browser::Wendle window(settings, dialogs);
    // The old window's opener is passed as a plain function pointer, set before load() runs.
    window.setOldPatchesOpener(&wendle::old::frmOldWendle::openFrom);
    if (!window.load()) {
        return 1;  // the "ERROR #" box has been shown
    }
    return app.exec();
}
