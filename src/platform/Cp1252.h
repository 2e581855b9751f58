#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace wendle::platform {

// Documents, listings and list files are single-byte Windows-1252. Qt only offers that
// code page through ICU, which is not always there, so the table lives here.
QString fromCp1252(std::string_view bytes);
inline QString fromCp1252(const QByteArray& bytes) {
    return fromCp1252(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
}

// Characters the code page cannot hold become '?', as Windows writes them.
QByteArray toCp1252(const QString& text);

}  // namespace wendle::platform
