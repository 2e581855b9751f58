#include "platform/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "platform/Cp1252.h"
#include "platform/OutputFile.h"

namespace wendle {

std::vector<std::string_view> splitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(bytes.substr(start, i - start));
            if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < n) {
        lines.push_back(bytes.substr(start));
    }
    return lines;
}

QByteArray readFileBytes(const QString& path) {
    // Opened without waiting, so that a FIFO is refused rather than waited on.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw openFailure(path, FileAccess::Read, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw openFailure(path, FileAccess::Read, QString());
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw openFailure(path, FileAccess::Read, file.errorString());
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw transferFailure(path, FileAccess::Read, file.errorString());
    }
    return bytes;
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    OutputFile file(path);
    file.write(bytes);
    file.commit();
}

QStringList readTextLines(const QString& path) {
    const QByteArray bytes = readFileBytes(path);
    QStringList lines;
    for (std::string_view line : splitLines(std::string_view(bytes.constData(), bytes.size()))) {
        lines << fromCp1252(line);
    }
    return lines;
}

void writeTextLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toCp1252(line);
        bytes += "\r\n";
    }
    writeFileBytes(path, bytes);
}

}  // namespace wendle
