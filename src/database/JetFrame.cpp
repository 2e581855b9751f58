#include "database/JetFrame.h"

#include <QStringDecoder>
#include <cstring>

namespace wendle {
namespace {

constexpr uint32_t NoValue = 0xFFFFFFFF;
constexpr size_t HeaderSize = 5;

// Reads one frame's payload, every read checked against what is left.
class Payload {
public:
    Payload(const char* data, size_t size) : m_p(data), m_end(data + size) {}

    uint32_t u32() { return static_cast<uint32_t>(bytes(4)); }
    uint64_t u64() { return bytes(8); }
    uint8_t u8() { return static_cast<uint8_t>(bytes(1)); }

    QString text() {
        const uint32_t size = u32();
        if (size == NoValue) {
            return QString();
        }
        need(size);
        // One decoder for every text: making one is dearer than most texts are long.
        static thread_local QStringDecoder decoder(QStringDecoder::Utf8,
                                                   QStringDecoder::Flag::Stateless);
        QString s = decoder(QByteArrayView(m_p, static_cast<qsizetype>(size)));
        if (decoder.hasError()) {
            decoder.resetState();
            throw JetFrameError(QStringLiteral("a text is not UTF-8"));
        }
        m_p += size;
        // An empty text arrives as empty, not missing.
        return s.isNull() ? QString(QLatin1String("")) : s;
    }

    QStringList texts(uint32_t count) {
        // Each text takes at least its length: a count beyond that is a lie.
        if (count > static_cast<size_t>(m_end - m_p) / 4) {
            throw JetFrameError(QStringLiteral("a count is larger than its frame"));
        }
        QStringList out;
        out.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            out << text();
        }
        return out;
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
    uint64_t bytes(int n) {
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

size_t JetFrameWriter::begin(JetFrameType type) {
    const size_t start = m_bytes.size();
    m_bytes.append(4, '\0');
    m_bytes.push_back(static_cast<char>(type));
    return start;
}

void JetFrameWriter::end(size_t start) {
    const uint64_t size = m_bytes.size() - start - HeaderSize;
    for (int i = 0; i < 4; ++i) {
        m_bytes[start + static_cast<size_t>(i)] = static_cast<char>(size >> (8 * i));
    }
}

void JetFrameWriter::u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        m_bytes.push_back(static_cast<char>(v >> (8 * i)));
    }
}

void JetFrameWriter::u64(uint64_t v) {
    for (int i = 0; i < 8; ++i) {
        m_bytes.push_back(static_cast<char>(v >> (8 * i)));
    }
}

void JetFrameWriter::text(const QString& s) {
    if (s.isNull()) {
        u32(NoValue);
        return;
    }
    const QByteArray utf8 = s.toUtf8();
    u32(static_cast<uint32_t>(utf8.size()));
    m_bytes.append(utf8.constData(), static_cast<size_t>(utf8.size()));
}

void JetFrameWriter::catalog(const QStringList& names) {
    const size_t start = begin(JetFrameType::Catalog);
    u32(static_cast<uint32_t>(names.size()));
    for (const QString& name : names) {
        text(name);
    }
    end(start);
}

void JetFrameWriter::table(const QString& name, uint64_t recordedRows, const QStringList& fields) {
    const size_t start = begin(JetFrameType::Table);
    text(name);
    u64(recordedRows);
    u32(static_cast<uint32_t>(fields.size()));
    for (const QString& field : fields) {
        text(field);
    }
    end(start);
}

void JetFrameWriter::row(const QStringList& values) {
    const size_t start = begin(JetFrameType::Row);
    u32(static_cast<uint32_t>(values.size()));
    for (const QString& value : values) {
        text(value);
    }
    end(start);
}

void JetFrameWriter::tableEnd(uint64_t rows) {
    const size_t start = begin(JetFrameType::TableEnd);
    u64(rows);
    end(start);
}

void JetFrameWriter::failure(JetFailure failure, const QString& detail, const QString& table) {
    const size_t start = begin(JetFrameType::Failure);
    m_bytes.push_back(static_cast<char>(failure));
    text(detail);
    text(table);
    end(start);
}

void JetFrameWriter::done() { end(begin(JetFrameType::Done)); }

void JetFrameReader::append(const char* data, size_t size) {
    if (m_pos > 0 && m_pos >= m_buffer.size() / 2) {
        m_buffer.remove(0, m_pos);
        m_pos = 0;
    }
    m_buffer.append(data, static_cast<qsizetype>(size));
}

std::optional<JetFrame> JetFrameReader::next() {
    const auto available = static_cast<size_t>(m_buffer.size() - m_pos);
    if (available < HeaderSize) {
        return std::nullopt;
    }
    const char* head = m_buffer.constData() + m_pos;
    Payload header(head, HeaderSize);
    const uint32_t size = header.u32();
    const auto type = static_cast<JetFrameType>(header.u8());
    if (size > m_maxFrame) {
        throw JetFrameError(QStringLiteral("a frame is larger than the file could give"));
    }
    if (available < HeaderSize + size) {
        return std::nullopt;
    }
    Payload p(head + HeaderSize, size);
    JetFrame frame;
    frame.type = type;
    switch (type) {
        case JetFrameType::Catalog:
        case JetFrameType::Row:
            frame.texts = p.texts(p.u32());
            for (const QString& t : std::as_const(frame.texts)) {
                if (type == JetFrameType::Catalog && t.isEmpty()) {
                    throw JetFrameError(QStringLiteral("a table has no name"));
                }
            }
            break;
        case JetFrameType::Table:
            frame.name = p.text();
            frame.count = p.u64();
            frame.texts = p.texts(p.u32());
            if (frame.name.isEmpty()) {
                throw JetFrameError(QStringLiteral("a table has no name"));
            }
            for (const QString& t : std::as_const(frame.texts)) {
                if (t.isEmpty()) {
                    throw JetFrameError(QStringLiteral("a field has no name"));
                }
            }
            break;
        case JetFrameType::TableEnd:
            frame.count = p.u64();
            break;
        case JetFrameType::Failure: {
            const uint8_t failure = p.u8();
            if (failure < static_cast<uint8_t>(JetFailure::OpenFailed) ||
                failure > static_cast<uint8_t>(JetFailure::TableDamaged)) {
                throw JetFrameError(QStringLiteral("a failure of an unknown kind"));
            }
            frame.failure = static_cast<JetFailure>(failure);
            frame.texts << p.text() << p.text();
            break;
        }
        case JetFrameType::Done:
            break;
        default:
            throw JetFrameError(QStringLiteral("a frame of an unknown type"));
    }
    p.finish();
    m_pos += static_cast<qsizetype>(HeaderSize + size);
    return frame;
}

}  // namespace wendle
