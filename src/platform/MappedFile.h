#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <string_view>

namespace wendle {

// A whole file's bytes, mapped into memory rather than copied where the file allows it: a
// patch document is read once from end to end, and copying megabytes first costs more than
// reading them. A file that cannot be mapped is read the plain way. Throws FileError as
// readFileBytes does. The file must not shrink while it is mapped.
class MappedFile {
public:
    explicit MappedFile(const QString& path);
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    std::string_view bytes() const { return m_bytes; }

private:
    QFile m_file;
    QByteArray m_copy;
    std::string_view m_bytes;
};

}  // namespace wendle
