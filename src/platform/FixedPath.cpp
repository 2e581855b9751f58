/*
 * Maps fixed Windows paths onto this platform; the one-argument form supplies the user's home
 * folder.
 */
#include "platform/FixedPath.h"

#include <QDir>

namespace wendle::platform {

QString mapFixedPath(const QString& windowsPath, const QString& homeFolder) {
#ifdef Q_OS_WIN
    (void)homeFolder;
    return windowsPath;
#else
    if (!windowsPath.startsWith(QStringLiteral("C:\\"), Qt::CaseInsensitive)) {
        return windowsPath;
    }
    QString rest = windowsPath.mid(3);
    rest.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QString home = homeFolder;
    // Trailing slashes are chopped so one slash joins: home "/home/eng/" and "C:\ZELINFO\A.OUT"
    // give "/home/eng/ZELINFO/A.OUT"; a root home stays "/" and takes rest directly.
    while (home.endsWith(QLatin1Char('/')) && home.size() > 1) {
        home.chop(1);
    }
    return home == QStringLiteral("/") ? home + rest : home + QLatin1Char('/') + rest;
#endif
}

QString mapFixedPath(const QString& windowsPath) {
    return mapFixedPath(windowsPath, QDir::homePath());
}

}  // namespace wendle::platform
