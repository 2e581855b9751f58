/*
 * Converts between single-byte Windows-1252 and QString one unit at a time, so the output length
 * always equals the input length. Bytes 0x80 to 0x9F go through kHigh, indexed by the byte minus
 * 0x80. Every other byte is its own code point.
 */
#include "platform/Cp1252.h"

#include <array>

namespace wendle::platform {
namespace {

// 0x80..0x9F; the five bytes Windows leaves undefined map to the C1 control of the same value.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

QString fromCp1252(std::string_view bytes) {
    QString out(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    QChar* p = out.data();
    for (unsigned char c : bytes) {
        *p++ = (c >= 0x80 && c < 0xA0) ? QChar(kHigh[c - 0x80]) : QChar(c);
    }
    return out;
}

QByteArray toCp1252(const QString& text) {
    QByteArray out(text.size(), Qt::Uninitialized);
    char* p = out.data();
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        unsigned char b = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            b = static_cast<unsigned char>(u);
        } else {
            // A linear search of the 32 entries: a character found at index i is written as byte
            // 0x80 + i. A surrogate half or any other unmapped unit stays '?'.
            for (size_t i = 0; i < kHigh.size(); ++i) {
                if (kHigh[i] == u) {
                    b = static_cast<unsigned char>(0x80 + i);
                    break;
                }
            }
        }
        *p++ = static_cast<char>(b);
    }
    return out;
}

}  // namespace wendle::platform
