#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <cstdint>

namespace wendle::platform {

// A file read from its start to its end as it stood when it was opened. Only a regular file
// is read: a device or a pipe may never end, or hold the program waiting for a writer. A
// file that grows meanwhile is read to the size it had when opened, so reading always ends;
// one that shrinks or is written to is reported, never read past its end. Every failure
// throws FileError naming the file.
class InputFile {
public:
    explicit InputFile(const QString& path);
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    const QString& path() const { return m_path; }
    // The size when opened: what reading gives at most.
    qint64 size() const { return m_size; }

    // Up to capacity bytes of what is left; 0 at the end.
    qint64 read(char* buffer, qint64 capacity);
    // When it was last written, as it was opened.
    QDateTime modified() const;
    // Throws FileError when the file is no longer as it was opened: shorter, or written to.
    void checkUnchanged();
    // True when the file is still exactly as it was opened: the same size, not written to,
    // and still the file its path leads to. A reader that must see one whole version of a
    // file that may be rewritten in place reads it again otherwise.
    bool sameAsOpened() const;
    // The whole file, checked to be unchanged after the read.
    QByteArray readAll();

private:
    [[noreturn]] void changed() const;

    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
    qint64 m_left = 0;
    int64_t m_modifiedNs = 0;
};

}  // namespace wendle::platform
