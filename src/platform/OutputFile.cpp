#include "platform/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

#include "platform/FileError.h"
#include "platform/ProtectedFiles.h"

namespace wendle::platform {
namespace {

QString systemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

constexpr qsizetype kBufferSize = 64 * 1024;

}  // namespace

OutputFile::OutputFile(const QString& path) : m_path(path) {
    refuseProtectedOutput(path);
    const QString target = followLinks(path);
    const QByteArray name = QFile::encodeName(target);
    struct stat st {};
    const bool exists = ::stat(name.constData(), &st) == 0;
    if (exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        // Opened without waiting: a FIFO nobody reads would otherwise hold the program up
        // for good.
        const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENXIO && S_ISFIFO(st.st_mode)) {
                throw fileFailure(path, FileAccess::Write, fileerr::PathFileAccess,
                                  QStringLiteral("No process is reading from the FIFO"));
            }
            throw openFailure(path, FileAccess::Write, systemReason(errno));
        }
        // Once open, a slow reader is waited for rather than taken for a failure.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (!m_stream.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                           QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            throw openFailure(path, FileAccess::Write, m_stream.errorString());
        }
        return;
    }
    if (exists && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
        throw openFailure(path, FileAccess::Write, QString());  // a block device or a socket
    }
    if (exists && S_ISREG(st.st_mode) && !QFileInfo(target).isWritable()) {
        throw fileFailure(path, FileAccess::Write, fileerr::PermissionDenied, systemReason(EACCES));
    }
    m_save = std::make_unique<QSaveFile>(path);
    // Unbuffered, with a buffer of our own: a write that fails while Qt's buffer is flushed
    // at the commit goes unnoticed, and the file is renamed into place cut short.
    if (!m_save->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const QString reason = m_save->errorString();
        m_save.reset();
        throw openFailure(path, FileAccess::Write, reason);
    }
    if (exists && S_ISREG(st.st_mode)) {
        keepMode(st.st_mode);
    }
}

// Qt gives the new file the old one's permissions but ignores a failure to, and the file
// would take the place of the old one readable by its owner alone (or by more people than
// before). Set them here, where a failure is seen. A file system that keeps no permissions
// (a FAT stick) shows both files alike, and is asked nothing.
void OutputFile::keepMode(mode_t oldMode) {
    const mode_t wanted = oldMode & 0777;
    struct stat now {};
    if (::fstat(m_save->handle(), &now) == 0 && (now.st_mode & 0777) == wanted) {
        return;
    }
    if (::fchmod(m_save->handle(), wanted) != 0) {
        const int error = errno;
        m_save.reset();  // the old file stays
        throw fileFailure(m_path, FileAccess::Write, fileerr::DeviceIO,
                          QStringLiteral("Cannot give the new file the old one's permissions: ") +
                              systemReason(error));
    }
}

OutputFile::~OutputFile() = default;  // QSaveFile removes a temporary file not committed

QFileDevice& OutputFile::device() {
    if (m_save) {
        return *m_save;
    }
    return m_stream;
}

void OutputFile::failWrite() {
    const FileError error = transferFailure(m_path, FileAccess::Write, device().errorString());
    m_save.reset();
    m_stream.close();
    m_done = true;
    throw error;
}

void OutputFile::refuseWhenDone() const {
    if (m_done) {
        throw fileFailure(m_path, FileAccess::Write, fileerr::DeviceIO,
                          QStringLiteral("The file was already closed"));
    }
}

// A write that the system cuts short is tried again with the rest, so that the failure
// shows with its reason.
void OutputFile::writeOut(std::string_view bytes) {
    while (!bytes.empty()) {
        const qint64 written = device().write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (written <= 0) {
            failWrite();
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
}

void OutputFile::flushBuffer() {
    writeOut(std::string_view(m_buffer.constData(), static_cast<size_t>(m_buffer.size())));
    m_buffer.clear();
}

void OutputFile::write(std::string_view bytes) {
    refuseWhenDone();
    if (m_buffer.size() + static_cast<qsizetype>(bytes.size()) > kBufferSize) {
        flushBuffer();
    }
    if (static_cast<qsizetype>(bytes.size()) >= kBufferSize) {
        writeOut(bytes);
    } else {
        m_buffer.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
}

void OutputFile::commit() {
    refuseWhenDone();
    flushBuffer();
    if (m_save) {
        // QSaveFile flushes the file to the disk at its commit but ignores whether that
        // worked: a file whose bytes may never reach the disk must not replace the old one.
        if (::fsync(m_save->handle()) != 0) {
            const FileError error = transferFailure(m_path, FileAccess::Write, systemReason(errno));
            m_save.reset();
            m_done = true;
            throw error;
        }
        if (!m_save->commit()) {
            failWrite();
        }
        m_save.reset();
    } else {
        m_stream.close();
        if (m_stream.error() != QFileDevice::NoError) {
            failWrite();
        }
    }
    m_done = true;
}

}  // namespace wendle::platform
