#pragma once

#include <QString>
#include <QStringList>

namespace wendle::platform {

// A file that no output of this process may replace while the object lives, under any name
// that leads to it: the file itself, and the companion files named after it (path followed
// by a suffix) whether or not they exist yet. The open database and its journal files are
// such files: writing a list over either would destroy the database.
class ProtectedFile {
public:
    // reason and companionReason are what a refused output is told ("It is the open patch
    // database '/home/eng/full.db'").
    ProtectedFile(const QString& path, const QString& reason, const QStringList& companionSuffixes,
                  const QString& companionReason);
    ~ProtectedFile();
    ProtectedFile(const ProtectedFile&) = delete;
    ProtectedFile& operator=(const ProtectedFile&) = delete;

private:
    int m_id;
};

// Why target must not be written, or empty when it may. Files are compared by what they
// are (device and inode, after following links), not by how their paths are spelled; a
// companion that does not exist yet is matched by its folder and name.
QString protectedFileClash(const QString& target);
// Throws FileError naming target and the reason when target must not be written.
void refuseProtectedOutput(const QString& target);

// The file a path leads to once symbolic links are followed, the way a file is replaced
// through a link; the path itself when it is no link, and the last link's target when the
// chain ends at a missing file.
QString followLinks(const QString& path);

}  // namespace wendle::platform
