#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <string_view>

class QSaveFile;

namespace wendle::platform {

// A file written whole or not at all. The bytes go to a temporary file beside the target,
// which commit() flushes to the disk and renames over it; until then, and after any
// failure, the old file stays as it was and no temporary file is left. A link is followed
// (it stays a link), and a file that is replaced keeps its permissions. The new file counts
// as written only once the system says its bytes are on the disk and its permissions are
// the old file's; otherwise the old file stays.
//
// A FIFO or a character device (a pipe to another program, /dev/null) cannot be replaced;
// it is written directly. Every file protected by a ProtectedFile is refused.
//
// Every failure throws FileError naming the path and the system's reason.
class OutputFile {
public:
    explicit OutputFile(const QString& path);
    ~OutputFile();  // gives up an uncommitted file
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(std::string_view bytes);
    void write(const QByteArray& bytes) {
        write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    }
    // Puts the file in place; nothing is written after it.
    void commit();

private:
    QFileDevice& device();
    void writeOut(std::string_view bytes);
    void flushBuffer();
    [[noreturn]] void failWrite();
    void refuseWhenDone() const;
    void keepMode(mode_t oldMode);

    QString m_path;
    std::unique_ptr<QSaveFile> m_save;  // a file that can be replaced
    QFile m_stream;                     // a FIFO or character device
    QByteArray m_buffer;
    bool m_done = false;
};

}  // namespace wendle::platform
