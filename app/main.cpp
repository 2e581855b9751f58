#include <QApplication>

#include "browser/gui/Wendle.h"
#include "database/Settings.h"
#include "platform/gui/QtDialogs.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Wendle"));
    QApplication::setApplicationName(QStringLiteral("Wendle"));
    wendle::Settings settings;
    wendle::QtDialogs dialogs;
    wendle::Wendle window(settings, dialogs);
    if (!window.load()) {
        return 1;  // the "ERROR #" box has been shown
    }
    return app.exec();
}
