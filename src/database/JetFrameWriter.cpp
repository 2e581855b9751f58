/*
 * Builds the byte stream that JetFrameReader parses, appending to m_bytes. begin writes a zeroed
 * 4-byte size and the type byte, the payload is then appended, and end fills in the size as
 * little-endian. A row is built across calls: beginRow stores its start in m_row, value is called
 * once per column, and endRow closes it. All numbers are little-endian, and each text is a 4-byte
 * length followed by its bytes.
 */
#include "database/JetFrameWriter.h"

namespace wendle::database {
namespace {
constexpr size_t HeaderSize = 5;
}

// Returns the frame's offset so that end can find its size field.
size_t JetFrameWriter::begin(JetFrameType type) {
    const size_t start = m_bytes.size();
    m_bytes.append(4, '\0');
    m_bytes.push_back(static_cast<char>(type));
    return start;
}

void JetFrameWriter::end(size_t start) {
    // For example, a frame starting at 0 whose payload is 12 bytes leaves m_bytes at 17 bytes, so
    // 17 − 0 − 5 gives 12.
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

void JetFrameWriter::text(std::string_view s) {
    u32(static_cast<uint32_t>(s.size()));
    m_bytes.append(s);
}

void JetFrameWriter::catalog(const std::vector<std::string>& names) {
    const size_t start = begin(JetFrameType::Catalog);
    u32(static_cast<uint32_t>(names.size()));
    for (const std::string& name : names) {
        text(name);
    }
    end(start);
}

void JetFrameWriter::table(std::string_view name, uint64_t recordedRows,
                           const std::vector<std::string>& fields) {
    const size_t start = begin(JetFrameType::Table);
    text(name);
    u64(recordedRows);
    u32(static_cast<uint32_t>(fields.size()));
    for (const std::string& field : fields) {
        text(field);
    }
    end(start);
}

// The reader reads exactly this many values and then requires the payload to end, so the number of
// value calls before endRow must equal this count.
void JetFrameWriter::beginRow(uint32_t values) {
    m_row = begin(JetFrameType::Row);
    u32(values);
}

// A kind byte followed by length-prefixed bytes, the layout Payload::value expects.
void JetFrameWriter::value(JetValueKind kind, std::string_view bytes) {
    m_bytes.push_back(static_cast<char>(kind));
    text(bytes);
}

void JetFrameWriter::endRow() { end(m_row); }

void JetFrameWriter::tableEnd(uint64_t rows) {
    const size_t start = begin(JetFrameType::TableEnd);
    u64(rows);
    end(start);
}

// Failure kind byte, then the detail, then the table: the order the reader decodes.
void JetFrameWriter::failure(JetFailure failure, std::string_view detail, std::string_view table) {
    const size_t start = begin(JetFrameType::Failure);
    m_bytes.push_back(static_cast<char>(failure));
    text(detail);
    text(table);
    end(start);
}

// Writes a frame with an empty payload, so its size field is zero.
void JetFrameWriter::done() { end(begin(JetFrameType::Done)); }

}  // namespace wendle::database
