/*
 * Turns a failed file open or transfer into a FileError carrying a fileerr code, the reason, and a
 * message of the form "Cannot read 'path': reason". openFailure works out the reason itself. It
 * checks in turn for a missing folder, a folder or special file at the path, and a missing file,
 * and only then falls back to the system's reason under PermissionDenied. Paths are shown with
 * native separators and with any control characters escaped.
 */
#include "platform/FileError.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>

#include "platform/FileName.h"

namespace wendle::platform {
namespace {

// Qt says "Unknown error" when the system gave no reason it could read.
QString orDefault(const QString& systemReason, const QString& fallback) {
    // An empty or unreadable system reason gives way to the fallback, so "" with the fallback
    // "Permission denied" yields "Permission denied".
    return systemReason.isEmpty() || systemReason == QLatin1String("Unknown error") ? fallback
                                                                                    : systemReason;
}

// True only when the folder is known to be missing; a folder we may not look into is not.
bool folderMissing(const QString& folder) {
    // When stat succeeds, the folder counts as missing only if something other than a folder
    // stands at that path. EACCES and any other error return false.
    struct stat st {};
    if (::stat(encodeFileName(folder).constData(), &st) == 0) {
        return !S_ISDIR(st.st_mode);
    }
    return errno == ENOENT || errno == ENOTDIR;
}

}  // namespace

QString quotedPath(const QString& path) {
    const QString native = QDir::toNativeSeparators(path);
    QString quoted;
    quoted.reserve(native.size());
    for (const QChar c : native) {
        const char16_t u = c.unicode();
        if (u >= 0x20 && u != 0x7f) {
            quoted += c;
            continue;
        }
        QString escaped;
        switch (u) {
            case '\n':
                escaped = QStringLiteral("\\n");
                break;
            case '\t':
                escaped = QStringLiteral("\\t");
                break;
            case '\r':
                escaped = QStringLiteral("\\r");
                break;
            default:
                escaped = QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
        }
        // Each control character becomes a shell $'...' piece between a closed and a reopened
        // single quote: the name a, newline, b shows as a'$'\n''b, so inside the message's quotes
        // it reads 'a'$'\n''b'.
        quoted += QStringLiteral("'$'") + escaped + QStringLiteral("''");
    }
    return quoted;
}

FileError fileFailure(const QString& path, FileAccess access, int code, const QString& reason) {
    return FileError(
        code,
        QStringLiteral("Cannot %1 '%2': %3")
            .arg(access == FileAccess::Read ? QStringLiteral("read") : QStringLiteral("write"),
                 quotedPath(displayFileName(path)), reason),
        reason);
}

// stat follows links, so a link to a FIFO counts as a FIFO, and a path that stat cannot reach
// gives the empty text.
QString specialFileKind(const QString& path) {
    struct stat st {};
    if (::stat(encodeFileName(path).constData(), &st) != 0) {
        return QString();
    }
    if (S_ISFIFO(st.st_mode)) {
        return QStringLiteral("a FIFO");
    }
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        return QStringLiteral("a device");
    }
    if (S_ISSOCK(st.st_mode)) {
        return QStringLiteral("a socket");
    }
    return QString();
}

FileError openFailure(const QString& path, FileAccess access, const QString& systemReason) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    // The folder is checked first, so a file in a missing folder reports PathNotFound rather than
    // FileNotFound.
    if (folderMissing(folder)) {
        return fileFailure(path, access, fileerr::PathNotFound,
                           QStringLiteral("Folder '%1' not found").arg(quotedPath(folder)));
    }
    struct stat st {};
    const bool exists = ::stat(encodeFileName(path).constData(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        return fileFailure(path, access, fileerr::PathFileAccess,
                           QStringLiteral("It is a folder, not a file"));
    }
    if (const QString kind = specialFileKind(path); !kind.isEmpty()) {
        return fileFailure(path, access, fileerr::PathFileAccess,
                           QStringLiteral("Not a regular file (%1)").arg(kind));
    }
    if (access == FileAccess::Read && !exists) {
        // A name that is there but leads nowhere (links in a loop) is not a missing file.
        struct stat again {};
        // stat is run again so that errno is fresh: a loop of links gives ELOOP and its system
        // text under PathFileAccess.
        if (::stat(encodeFileName(path).constData(), &again) != 0 && errno != ENOENT) {
            return fileFailure(path, access, fileerr::PathFileAccess,
                               QString::fromLocal8Bit(std::strerror(errno)));
        }
        return fileFailure(path, access, fileerr::FileNotFound, QStringLiteral("File not found"));
    }
    // Anything left, such as an existing file that would not open or a write into an existing
    // folder, is reported as PermissionDenied.
    return fileFailure(path, access, fileerr::PermissionDenied,
                       orDefault(systemReason, QStringLiteral("Permission denied")));
}

FileError transferFailure(const QString& path, FileAccess access, const QString& systemReason) {
    return fileFailure(path, access, fileerr::DeviceIO,
                       orDefault(systemReason, QStringLiteral("Input/output error")));
}

}  // namespace wendle::platform
