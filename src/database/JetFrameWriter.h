#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Plain C++ only: the Jet reader (jetreader/) is built from this without Qt.
namespace wendle::database {

// The stream the Jet reader (wendle-jet-reader) writes to the program that runs it: frames of
// a 4-byte little-endian payload length, a type byte and the payload. Names and texts are a
// 4-byte length and their bytes, as libmdb gives them (UTF-8, or the file's code page where
// libmdb could not convert).
//
// The reader sends Catalog (every user table), then reads the indexes of the tables wanted,
// one a line, on its standard input; then a Table frame for each of them, then each table's
// Rows and TableEnd in turn, then Done. Failure ends the stream in place of anything else.
enum class JetFrameType : uint8_t {
    Catalog = 'C',   // count, names
    Table = 'T',     // name, rows the file records (8 bytes), count, field names
    Row = 'R',       // count, values: each a JetValueKind byte, a length and the bytes
    TableEnd = 'E',  // rows sent (8 bytes)
    Failure = 'X',   // JetFailure byte, detail, table (either may be empty)
    Done = 'D',
};

// Why the reader gave up.
enum class JetFailure : uint8_t {
    OpenFailed = 1,  // detail: the system's reason
    ReadFailed,      // detail: the system's reason
    Changed,         // the file changed while it was read
    NotJet,
    Version,
    NotWholePages,
    CutShort,      // the file ends before data it refers to
    Damaged,       // detail: libmdb's first warning, if any
    TableDamaged,  // table: the table; detail: libmdb's first warning, if any
};

// A value as the file stores it; the program that reads the stream makes its text
// (JetValue.h), so the reader needs no more than libmdb.
enum class JetValueKind : uint8_t {
    Null = 0,
    Text,      // libmdb's conversion of a Text or Memo field
    Byte,      // 1 byte
    Integer,   // 2 bytes, little-endian
    Long,      // 4 bytes
    Currency,  // 8 bytes: ten-thousandths
    Single,    // 4 bytes
    Double,    // 8 bytes
    DateTime,  // 8 bytes: a Double of days
    Decimal,   // the scale, then the 17 stored bytes
    Guid,      // 16 bytes
    Binary,    // any number of bytes, shown as hex
    True,
    False,
};

// The reader's exit status when it runs out of memory in code of its own.
constexpr int JetReaderOutOfMemory = 5;

class JetFrameWriter {
public:
    void catalog(const std::vector<std::string>& names);
    void table(std::string_view name, uint64_t recordedRows,
               const std::vector<std::string>& fields);
    // A row: beginRow, then value() for each of its values.
    void beginRow(uint32_t values);
    void value(JetValueKind kind, std::string_view bytes = {});
    void endRow();
    void tableEnd(uint64_t rows);
    void failure(JetFailure failure, std::string_view detail, std::string_view table = {});
    void done();

    // The bytes written so far; the caller sends and clears them.
    std::string& bytes() { return m_bytes; }

private:
    size_t begin(JetFrameType type);
    void end(size_t start);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void text(std::string_view s);

    std::string m_bytes;
    size_t m_row = 0;  // where the open row's frame begins
};

}  // namespace wendle::database
