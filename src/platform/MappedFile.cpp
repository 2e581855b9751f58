#include "platform/MappedFile.h"

#include "platform/TextFile.h"

namespace wendle {

MappedFile::MappedFile(const QString& path) : m_file(path) {
    if (m_file.open(QIODevice::ReadOnly)) {
        const qint64 size = m_file.size();
        if (size > 0) {
            if (const uchar* map = m_file.map(0, size)) {
                m_bytes =
                    std::string_view(reinterpret_cast<const char*>(map), static_cast<size_t>(size));
                return;
            }
        }
        m_file.close();
    }
    // An empty file, a device, or one that does not open: the plain read either reads it or
    // gives the message the user is shown.
    m_copy = readFileBytes(path);
    m_bytes = std::string_view(m_copy.constData(), static_cast<size_t>(m_copy.size()));
}

}  // namespace wendle
