#pragma once

#include <QString>

namespace wendle::platform {

// Fixed paths the program has always used, kept in their own spelling.
namespace fixedpath {
inline const QString PatchList = QStringLiteral("C:\\patchlst.txt");
inline const QString WorkFile = QStringLiteral("C:\\PATCHTMP.TMP");
inline const QString Report = QStringLiteral("c:\\patchlst.txt");
inline const QString Document = QStringLiteral("C:\\ZELINFO\\FULLOUT\\FULLYAV.OUT");
inline const QString OldDocument = QStringLiteral("C:\\ZELINFO\\FULLOUT\\FULLYAV.fs");
}  // namespace fixedpath

// Maps a fixed Windows path onto this platform: unchanged on Windows; elsewhere the drive
// "C:\" (any letter case) becomes the user's home folder and each backslash a slash.
// Paths without the drive are returned unchanged.
QString mapFixedPath(const QString& windowsPath);
QString mapFixedPath(const QString& windowsPath, const QString& homeFolder);

}  // namespace wendle::platform
