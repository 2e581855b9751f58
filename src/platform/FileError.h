#pragma once

#include <QString>

#include "platform/Error.h"

namespace wendle::platform {

// A file that could not be read or written. The message names the file and the reason
// ("Cannot read '/home/eng/full.out': File not found"); the number is the old platform's
// for that reason, so a handler can tell the reasons apart without reading the text.
class FileError : public Error {
public:
    FileError(int code, QString message, QString reason = QString())
        : Error(std::move(message), code), m_reason(std::move(reason)) {}

    // The reason alone ("File not found"), for a place too narrow for the whole message;
    // the message where no reason was given apart.
    const QString& reason() const { return m_reason.isEmpty() ? message() : m_reason; }

private:
    QString m_reason;
};

namespace fileerr {
constexpr int FileNotFound = 53;      // the file is missing from a folder that exists
constexpr int DeviceIO = 57;          // a read or write failed after the open
constexpr int PermissionDenied = 70;  // the system refused the open
constexpr int PathFileAccess = 75;    // a folder, a FIFO or device, or a file we must not touch
constexpr int PathNotFound = 76;      // a folder on the way is missing
}  // namespace fileerr

enum class FileAccess { Read, Write };

// The error for path, with systemReason (the system's text, such as "Permission denied")
// where what lies at path explains nothing better: a missing folder, a folder, a file that
// is not a regular one, a missing file.
FileError openFailure(const QString& path, FileAccess access, const QString& systemReason);
// A read or write that failed once the file was open.
FileError transferFailure(const QString& path, FileAccess access, const QString& systemReason);
// Any other reason, worded as the message's last part, with its number.
FileError fileFailure(const QString& path, FileAccess access, int code, const QString& reason);

// A file name as messages show it between single quotes: as it is, except that control
// characters (a line break pasted with a name) are written as the shell quotes them, closing
// the quote around them: 'a\nb' shows as 'a'$'\n''b', which a user can paste back into a
// shell.
QString quotedPath(const QString& path);

// What kind of thing a path leads to when it is neither a regular file nor a folder ("a
// FIFO", "a device", "a socket"); empty when it is a regular file, a folder or missing.
QString specialFileKind(const QString& path);

}  // namespace wendle::platform
