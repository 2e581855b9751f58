#include "platform/InputFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/FileError.h"
#include "platform/FileName.h"

namespace wendle::platform {
namespace {

int64_t modifiedNs(const struct stat& st) {
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

// A device or a pipe may never end.
[[noreturn]] void notRegular(const QString& path) {
    throw openFailure(path, FileAccess::Read, QString());
}

}  // namespace

InputFile::InputFile(const QString& path) : m_path(path), m_file(path) {
    // Opened without waiting, so that a FIFO is refused rather than waited on; what was
    // opened is what is looked at, so nothing can be put in the file's place between.
    const int fd =
        ::open(encodeFileName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        throw openFailure(path, FileAccess::Read, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        notRegular(path);
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered,
                     QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw openFailure(path, FileAccess::Read, m_file.errorString());
    }
    m_size = m_left = st.st_size;
    m_modifiedNs = modifiedNs(st);
}

QDateTime InputFile::modified() const {
    return QDateTime::fromMSecsSinceEpoch(m_modifiedNs / 1000000);
}

bool InputFile::sameAsOpened() const {
    struct stat st {};
    if (::fstat(m_file.handle(), &st) != 0 || st.st_size != m_size ||
        modifiedNs(st) != m_modifiedNs) {
        return false;
    }
    struct stat now {};
    return ::stat(encodeFileName(m_path).constData(), &now) == 0 && now.st_dev == st.st_dev &&
           now.st_ino == st.st_ino;
}

qint64 InputFile::read(char* buffer, qint64 capacity) {
    const qint64 n = m_file.read(buffer, std::min(capacity, m_left));
    if (n < 0) {
        throw transferFailure(m_path, FileAccess::Read, m_file.errorString());
    }
    if (n == 0 && m_left > 0 && capacity > 0) {
        changed();  // it ended before the size it had: cut short under our hands
    }
    m_left -= n;
    return n;
}

void InputFile::checkUnchanged() {
    struct stat st {};
    if (::fstat(m_file.handle(), &st) != 0 || st.st_size < m_size ||
        modifiedNs(st) != m_modifiedNs) {
        changed();
    }
}

QByteArray InputFile::readAll() {
    QByteArray bytes(m_left, Qt::Uninitialized);
    // A fresh buffer of megabytes costs a page fault a page as the read fills it, which costs
    // more than the read; in huge pages it costs a few. (A mapped file cost nothing of the
    // kind, but dies of SIGBUS when the file shrinks.)
    constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
    const uintptr_t from = (uintptr_t(bytes.data()) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t to = (uintptr_t(bytes.data()) + uintptr_t(bytes.size())) & ~(kHugePage - 1);
    if (to > from) {
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    qint64 filled = 0;
    while (filled < bytes.size()) {
        filled += read(bytes.data() + filled, bytes.size() - filled);
    }
    checkUnchanged();
    return bytes;
}

void InputFile::changed() const {
    throw fileFailure(m_path, FileAccess::Read, fileerr::DeviceIO,
                      QStringLiteral("It changed while it was read"));
}

}  // namespace wendle::platform
