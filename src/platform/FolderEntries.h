#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

namespace wendle::platform {

// One entry of a folder, named by the file system's bytes (see FileName.h), so that a name
// that is not UTF-8 still leads to its file.
struct FolderEntry {
    // Unknown: the system would not say what it is (a link in a loop, a file it cannot stat).
    enum class Kind { File, Folder, BrokenLink, Unknown, Other };
    QString name;  // decoded with decodeFileName
    QString path;  // the folder's path, a slash and the name
    Kind kind = Kind::Other;
    QDateTime modified;  // invalid for a link that leads nowhere
    qint64 size = 0;
};

// The entries of the folder, links followed, "." and ".." left out, in no particular order.
// Throws FileError naming the folder and the system's reason when it cannot be read.
std::vector<FolderEntry> folderEntries(const QString& folder);

}  // namespace wendle::platform
