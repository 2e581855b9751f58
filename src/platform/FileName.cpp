#include "platform/FileName.h"

namespace wendle::platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The byte a lone surrogate stands for, or -1 for any other character at i.
int escapedByte(const QString& name, qsizetype i) {
    const char16_t c = name.at(i).unicode();
    if (c < 0xDC80 || c > 0xDCFF) {
        return -1;
    }
    if (i > 0 && QChar::isHighSurrogate(name.at(i - 1).unicode())) {
        return -1;  // the second half of a pair: a real character
    }
    return c - kEscapeBase;
}

// The length of the valid UTF-8 sequence at the start of s, or 0 when it is not one.
// Overlong forms, encoded surrogates and values past U+10FFFF are not valid.
int validSequence(const unsigned char* s, qsizetype left) {
    const unsigned char b = s[0];
    int length = 0;
    char32_t min = 0;
    char32_t value = 0;
    if (b < 0x80) {
        return 1;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, min = 0x80, value = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, min = 0x800, value = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, min = 0x10000, value = b & 0x07;
    } else {
        return 0;
    }
    if (left < length) {
        return 0;
    }
    for (int k = 1; k < length; ++k) {
        if ((s[k] & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (s[k] & 0x3F);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

}  // namespace

QString decodeFileName(QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    QString out;
    out.reserve(n);
    qsizetype at = 0;
    while (at < n) {
        // Runs of valid UTF-8 decode as they are; each byte outside one is escaped.
        qsizetype end = at;
        while (end < n) {
            const int length = validSequence(s + end, n - end);
            if (length == 0) {
                break;
            }
            end += length;
        }
        if (end > at) {
            out += QString::fromUtf8(bytes.sliced(at, end - at));
            at = end;
        }
        if (at < n) {
            out += QChar(char16_t(kEscapeBase + s[at]));
            ++at;
        }
    }
    return out;
}

QByteArray encodeFileName(const QString& name) {
    if (!hasUndecodableBytes(name)) {
        return name.toUtf8();
    }
    QByteArray out;
    out.reserve(name.size() * 3);
    qsizetype from = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (const int byte = escapedByte(name, i); byte >= 0) {
            out += QStringView(name).sliced(from, i - from).toUtf8();
            out += char(byte);
            from = i + 1;
        }
    }
    out += QStringView(name).sliced(from).toUtf8();
    return out;
}

bool hasUndecodableBytes(const QString& name) {
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (escapedByte(name, i) >= 0) {
            return true;
        }
    }
    return false;
}

QString displayFileName(const QString& name) {
    if (!hasUndecodableBytes(name)) {
        return name;
    }
    QString out = name;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (escapedByte(name, i) >= 0) {
            out[i] = QChar::ReplacementCharacter;
        }
    }
    return out;
}

QString escapeUndecodableBytes(const QString& name) {
    if (!hasUndecodableBytes(name)) {
        return name;
    }
    QString out;
    out.reserve(name.size() + 8);
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (const int byte = escapedByte(name, i); byte >= 0) {
            out += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
        } else {
            out += name.at(i);
        }
    }
    return out;
}

}  // namespace wendle::platform
