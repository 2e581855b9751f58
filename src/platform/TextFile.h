#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Error.h"

class QFile;
class QFileDevice;

namespace wendle {

// Splits file bytes into lines. CR LF, a lone LF and a lone CR each end a line; a final
// line without an ending still counts, an ending at the very end adds no empty line.
std::vector<std::string_view> splitLines(std::string_view bytes);

// The reasons text file work fails, as the user is shown them, with the old platform's
// number for each, so a handler can tell them apart without reading the text.
class FileError : public Error {
public:
    FileError(int code, QString message) : Error(std::move(message), code) {}
};

namespace fileerr {
constexpr int FileNotFound = 53;      // "File not found"
constexpr int DeviceIO = 57;          // a read or write failed after the open
constexpr int PermissionDenied = 70;  // "Permission denied"
constexpr int PathFileAccess = 75;    // the path names a folder
constexpr int PathNotFound = 76;      // "Path not found"
}  // namespace fileerr

// Whole-file reads and writes; both throw FileError with a message fit for a message box.
QByteArray readFileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);

// The error that a failed open of a file reports, as the reads and writes here give it.
FileError fileOpenError(const QFileDevice& file, const QString& path);

// A file written a piece at a time, for output too large to hold at once; writeFileBytes
// writes through it too, so every file the program writes goes the same way. The file is
// complete only once commit() succeeded; a failure that shows only when the file is closed
// is reported there. Throws FileError.
class FileWriter {
public:
    explicit FileWriter(const QString& path);
    ~FileWriter();
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    void write(std::string_view bytes);
    void commit();

private:
    std::unique_ptr<QFile> m_file;
};

// Reads a Windows-1252 text file as decoded lines.
QStringList readTextLines(const QString& path);
// Writes each line in Windows-1252 followed by CR LF, replacing the file.
void writeTextLines(const QString& path, const QStringList& lines);

}  // namespace wendle
