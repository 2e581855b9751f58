/*
 * Lists a folder through the system's directory calls so each name keeps its raw bytes: a name is
 * decoded with decodeFileName, joined to the folder's path, and stat'ed relative to the open
 * folder for its kind, time and size.
 */
#include "platform/FolderEntries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <QDir>
#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/FileError.h"
#include "platform/FileName.h"

namespace wendle::platform {

std::vector<FolderEntry> folderEntries(const QString& folder) {
    const QByteArray folderBytes = encodeFileName(folder);
    // Closed on every exit, a throw included.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folderBytes.constData()), ::closedir);
    if (!dir) {
        const int error = errno;
        // A missing part of the path or one that is not a folder maps to PathNotFound, EACCES to
        // PermissionDenied, anything else to DeviceIO.
        throw FileError(error == ENOENT || error == ENOTDIR ? fileerr::PathNotFound
                        : error == EACCES                   ? fileerr::PermissionDenied
                                                            : fileerr::DeviceIO,
                        QStringLiteral("Cannot read the folder '%1': %2")
                            .arg(QDir::toNativeSeparators(displayFileName(folder)),
                                 QString::fromLocal8Bit(std::strerror(error))));
    }
    const int fd = ::dirfd(dir.get());
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    std::vector<FolderEntry> entries;
    while (const dirent* d = ::readdir(dir.get())) {
        const char* raw = d->d_name;
        if (std::strcmp(raw, ".") == 0 || std::strcmp(raw, "..") == 0) {
            continue;
        }
        FolderEntry entry;
        entry.name = decodeFileName(QByteArrayView(raw, qsizetype(std::strlen(raw))));
        entry.path = prefix + entry.name;
        struct stat st {};
        // Stat'ed by the raw bytes relative to the folder's descriptor, so an undecodable name
        // still resolves, and links are followed.
        if (::fstatat(fd, raw, &st, 0) == 0) {
            entry.kind = S_ISREG(st.st_mode)   ? FolderEntry::Kind::File
                         : S_ISDIR(st.st_mode) ? FolderEntry::Kind::Folder
                                               : FolderEntry::Kind::Other;
            // Milliseconds from seconds and nanoseconds: 5 s and 250000000 ns give 5250.
            entry.modified = QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 +
                                                            st.st_mtim.tv_nsec / 1000000);
            entry.size = st.st_size;
        } else if (errno == ENOENT && ::fstatat(fd, raw, &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISLNK(st.st_mode)) {
            entry.kind = FolderEntry::Kind::BrokenLink;
        } else {
            entry.kind = FolderEntry::Kind::Unknown;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace wendle::platform
