#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/Cp1252.h"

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

namespace {

FileError describe(const QFileDevice& file, const QString& path) {
    switch (file.error()) {
        case QFileDevice::OpenError: {
            const QFileInfo info(path);
            if (!info.absoluteDir().exists()) {
                return FileError(fileerr::PathNotFound, QStringLiteral("Path not found"));
            }
            if (info.isDir()) {
                return FileError(fileerr::PathFileAccess,
                                 QStringLiteral("'%1' is a folder, not a file.")
                                     .arg(QDir::toNativeSeparators(path)));
            }
            if (!info.exists()) {
                return FileError(fileerr::FileNotFound, QStringLiteral("File not found"));
            }
            return FileError(fileerr::PermissionDenied, QStringLiteral("Permission denied"));
        }
        default:
            return FileError(fileerr::DeviceIO, file.errorString());
    }
}

}  // namespace

QByteArray readFileBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw describe(file, path);
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        throw FileError(fileerr::DeviceIO, file.errorString());
    }
    return bytes;
}

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    FileWriter file(path);
    file.write(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    file.commit();
}

FileError fileOpenError(const QFileDevice& file, const QString& path) {
    return describe(file, path);
}

FileWriter::FileWriter(const QString& path) : m_file(std::make_unique<QFile>(path)) {
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw describe(*m_file, path);
    }
}

FileWriter::~FileWriter() = default;

void FileWriter::write(std::string_view bytes) {
    const auto size = static_cast<qint64>(bytes.size());
    if (m_file->write(bytes.data(), size) != size) {
        throw FileError(fileerr::DeviceIO, m_file->errorString());
    }
}

void FileWriter::commit() {
    if (!m_file->flush()) {
        throw FileError(fileerr::DeviceIO, m_file->errorString());
    }
    // A full disk or a lost network share can show only when the file is closed.
    m_file->close();
    if (m_file->error() != QFileDevice::NoError) {
        throw FileError(fileerr::DeviceIO, m_file->errorString());
    }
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
