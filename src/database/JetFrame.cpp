/*
 * Parses the frame stream that JetFrameWriter produces. Each frame has a 5-byte header, a 4-byte
 * little-endian payload size followed by a type byte, and then the payload. JetFrameReader buffers
 * whatever bytes arrive, and next() decodes one complete frame at a time. Payload does the
 * bounds-checked little-endian reads and turns each typed value into text, using the jet helpers.
 * Any frame that breaks the layout throws JetFrameError and leaves the reader's position
 * unchanged.
 */
#include "database/JetFrame.h"

#include <QStringDecoder>
#include <cstring>

#include "database/JetValue.h"
#include "platform/Cp1252.h"

using wendle::platform::fromCp1252;

namespace wendle::database {
namespace {

// Must match the header that JetFrameWriter::begin writes: four size bytes followed by one type
// byte.
constexpr size_t HeaderSize = 5;

// libmdb converts text to UTF-8 with iconv; bytes that are not UTF-8 can only have come
// through unconverted, in the file's own code page.
QString fromLibmdb(const char* text, size_t size) {
    // One decoder for every text: making one is dearer than most texts are long.
    static thread_local QStringDecoder decoder(QStringDecoder::Utf8,
                                               QStringDecoder::Flag::Stateless);
    QString decoded = decoder(QByteArrayView(text, static_cast<qsizetype>(size)));
    // A stateless decoder still records the error, so resetState is needed or every later text
    // would also fall back to CP1252.
    if (decoder.hasError()) {
        decoder.resetState();
        return fromCp1252(std::string_view(text, size));
    }
    return decoded;
}

// Reads the given number of bytes as a signed little-endian integer, starting from the most
// significant byte, which is the last one. For example, with 2 bytes, FE FF gives 0xFFFE; shifting
// left by 48 and arithmetically right by 48 gives -2.
int64_t littleEndian(const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = v << 8 | p[i];
    }
    // Sign-extend what was read.
    const int unused = 64 - 8 * bytes;
    // The guard covers 8-byte reads, because shifting a 64-bit value by 64 is undefined.
    return unused == 0 ? static_cast<int64_t>(v) : static_cast<int64_t>(v << unused) >> unused;
}

double doubleAt(const unsigned char* p) {
    double d;
    // The eight bytes are the double's bit pattern, so they are copied rather than converted.
    const uint64_t bits = static_cast<uint64_t>(littleEndian(p, 8));
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

float singleAt(const unsigned char* p) {
    float f;
    const uint32_t bits = static_cast<uint32_t>(littleEndian(p, 4));
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// Reads one frame's payload, every read checked against what is left.
class Payload {
public:
    // Only points into the reader's buffer and owns nothing, so the buffer must not change while
    // it is in use.
    Payload(const char* data, size_t size) : m_p(data), m_end(data + size) {}

    uint32_t u32() { return static_cast<uint32_t>(number(4)); }
    uint64_t u64() { return number(8); }
    uint8_t u8() { return static_cast<uint8_t>(number(1)); }

    // A 4-byte length followed by that many bytes. The returned view points into the frame.
    std::string_view bytes() {
        const uint32_t size = u32();
        need(size);
        const std::string_view b(m_p, size);
        m_p += size;
        return b;
    }

    // A name: never empty.
    QString name(const char* what) {
        const std::string_view b = bytes();
        if (b.empty()) {
            throw JetFrameError(QStringLiteral("%1 has no name").arg(QLatin1String(what)));
        }
        return fromLibmdb(b.data(), b.size());
    }

    // Every item takes at least its length: a count beyond that is a lie.
    void countFits(uint32_t count) const {
        // Every item starts with at least a 4-byte length. For example, 12 bytes left allows a
        // count of at most 3. The check runs before the reserve, so a false count cannot cause a
        // huge allocation.
        if (count > static_cast<size_t>(m_end - m_p) / 4) {
            throw JetFrameError(QStringLiteral("a count is larger than its frame"));
        }
    }

    QString value() {
        // Each value is a kind byte followed by length-prefixed bytes, and each fixed-width kind
        // must have exactly its width.
        const auto kind = static_cast<JetValueKind>(u8());
        const std::string_view b = bytes();
        const auto* p = reinterpret_cast<const unsigned char*>(b.data());
        const auto sized = [&](size_t n) {
            if (b.size() != n) {
                throw JetFrameError(QStringLiteral("a value of the wrong size"));
            }
        };
        QString text;
        switch (kind) {
            case JetValueKind::Null:
                sized(0);
                return QString();
            case JetValueKind::Text:
                text = fromLibmdb(b.data(), b.size());
                break;
            case JetValueKind::Byte:
                sized(1);
                text = QString::number(p[0]);
                break;
            case JetValueKind::Integer:
                sized(2);
                text = QString::number(littleEndian(p, 2));
                break;
            case JetValueKind::Long:
                sized(4);
                text = QString::number(littleEndian(p, 4));
                break;
            case JetValueKind::Currency:
                sized(8);
                text = jet::currencyText(littleEndian(p, 8));
                break;
            case JetValueKind::Single:
                sized(4);
                text = jet::singleText(singleAt(p));
                break;
            case JetValueKind::Double:
                sized(8);
                text = jet::doubleText(doubleAt(p));
                break;
            case JetValueKind::DateTime:
                sized(8);
                text = jet::dateText(doubleAt(p));
                break;
            case JetValueKind::Decimal:
                sized(18);
                // The first byte goes to decimalText separately from the 17 bytes after it.
                text = jet::decimalText({p + 1, 17}, p[0]);
                break;
            case JetValueKind::Guid:
                sized(16);
                text = jet::guidText({p, 16});
                break;
            case JetValueKind::Binary:
                // Binary data and text are the only kinds accepted at any length.
                text = jet::hexText({p, b.size()});
                break;
            case JetValueKind::True:
                sized(0);
                return QStringLiteral("True");
            case JetValueKind::False:
                sized(0);
                return QStringLiteral("False");
            default:
                throw JetFrameError(QStringLiteral("a value of an unknown kind"));
        }
        // An empty text is stored as no value.
        return text.isEmpty() ? QString() : text;
    }

    void finish() const {
        if (m_p != m_end) {
            throw JetFrameError(QStringLiteral("a frame is longer than its contents"));
        }
    }

private:
    void need(size_t n) const {
        if (n > static_cast<size_t>(m_end - m_p)) {
            throw JetFrameError(QStringLiteral("a frame ends inside its contents"));
        }
    }
    // The unsigned counterpart of littleEndian. It advances only after need has confirmed the
    // bytes are there.
    uint64_t number(int n) {
        need(static_cast<size_t>(n));
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) {
            v = v << 8 | static_cast<unsigned char>(m_p[i]);
        }
        m_p += n;
        return v;
    }

    const char* m_p;
    const char* m_end;
};

}  // namespace

void JetFrameReader::append(const char* data, size_t size) {
    // Consumed bytes are dropped only once they make up at least half the buffer. This keeps
    // memory bounded without shifting the buffer after every frame. For example, with 100 bytes
    // buffered and m_pos at 60, 60 bytes are removed.
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(data, static_cast<qsizetype>(size));
}

std::optional<JetFrame> JetFrameReader::next() {
    const auto available = static_cast<size_t>(m_buffer.size() - m_pos);
    // An incomplete header consumes nothing, so the same bytes are parsed again after the next
    // append.
    if (available < HeaderSize) {
        return std::nullopt;
    }
    const char* head = m_buffer.constData() + m_pos;
    Payload header(head, HeaderSize);
    const uint32_t size = header.u32();
    const auto type = static_cast<JetFrameType>(header.u8());
    // The size is checked before waiting for the payload, so a corrupt size fails at once instead
    // of buffering without limit.
    if (size > m_maxFrame) {
        throw JetFrameError(QStringLiteral("a frame is larger than the file could give"));
    }
    if (available < HeaderSize + size) {
        return std::nullopt;
    }
    // m_pos moves only after the whole payload has parsed.
    Payload p(head + HeaderSize, size);
    JetFrame frame;
    frame.type = type;
    switch (type) {
        case JetFrameType::Catalog: {
            const uint32_t count = p.u32();
            p.countFits(count);
            for (uint32_t i = 0; i < count; ++i) {
                frame.texts << p.name("a table");
            }
            break;
        }
        case JetFrameType::Row: {
            const uint32_t count = p.u32();
            p.countFits(count);
            frame.texts.reserve(count);
            for (uint32_t i = 0; i < count; ++i) {
                frame.texts << p.value();
            }
            break;
        }
        case JetFrameType::Table: {
            frame.name = p.name("a table");
            frame.count = p.u64();
            const uint32_t count = p.u32();
            p.countFits(count);
            for (uint32_t i = 0; i < count; ++i) {
                frame.texts << p.name("a field");
            }
            break;
        }
        case JetFrameType::TableEnd:
            frame.count = p.u64();
            break;
        case JetFrameType::Failure: {
            const uint8_t failure = p.u8();
            // Accepts only the values from OpenFailed to TableDamaged.
            if (failure < static_cast<uint8_t>(JetFailure::OpenFailed) ||
                failure > static_cast<uint8_t>(JetFailure::TableDamaged)) {
                throw JetFrameError(QStringLiteral("a failure of an unknown kind"));
            }
            frame.failure = static_cast<JetFailure>(failure);
            // The detail first and the table second, in the order JetFrameWriter::failure writes
            // them. Either text may be empty.
            for (int i = 0; i < 2; ++i) {
                const std::string_view b = p.bytes();
                frame.texts << fromLibmdb(b.data(), b.size());
            }
            break;
        }
        case JetFrameType::Done:
            break;
        default:
            throw JetFrameError(QStringLiteral("a frame of an unknown type"));
    }
    // The payload must be consumed exactly. Leftover bytes mean the declared size and the contents
    // disagree.
    p.finish();
    m_pos += static_cast<qsizetype>(HeaderSize + size);
    return frame;
}

}  // namespace wendle::database
