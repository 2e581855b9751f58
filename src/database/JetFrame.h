#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/Error.h"

namespace wendle {

// The stream the Jet reader (wendle-jet-reader) writes to the program that runs it: frames of
// a 4-byte little-endian payload length, a type byte and the payload. Texts are a 4-byte length
// and UTF-8; a length of 0xFFFFFFFF is a missing value.
//
// The reader sends Catalog (every user table), then reads the indexes of the tables wanted,
// one a line, on its standard input; then a Table frame for each of them, then each table's
// Rows and TableEnd in turn, then Done. Failure ends the stream in place of anything else.
enum class JetFrameType : uint8_t {
    Catalog = 'C',   // texts: the table names
    Table = 'T',     // name, count: rows the file records, texts: the fields
    Row = 'R',       // texts: the values
    TableEnd = 'E',  // count: rows sent
    Failure = 'X',   // failure, texts: detail and table (either may be empty)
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

// The reader's exit status when it runs out of memory in code of its own.
constexpr int JetReaderOutOfMemory = 5;

struct JetFrame {
    JetFrameType type = JetFrameType::Done;
    QString name;
    uint64_t count = 0;
    QStringList texts;
    JetFailure failure = JetFailure::Damaged;
};

class JetFrameWriter {
public:
    void catalog(const QStringList& names);
    void table(const QString& name, uint64_t recordedRows, const QStringList& fields);
    void row(const QStringList& values);
    void tableEnd(uint64_t rows);
    void failure(JetFailure failure, const QString& detail, const QString& table = {});
    void done();

    // The bytes written so far; the caller sends and clears them.
    std::string& bytes() { return m_bytes; }

private:
    size_t begin(JetFrameType type);
    void end(size_t start);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void text(const QString& s);

    std::string m_bytes;
};

// A stream that breaks the rules above.
class JetFrameError : public Error {
public:
    explicit JetFrameError(QString why) : Error(std::move(why)) {}
};

// Takes the stream in pieces as it arrives and hands out whole frames, checking each one.
class JetFrameReader {
public:
    // maxFrame: no payload may be longer.
    explicit JetFrameReader(uint64_t maxFrame) : m_maxFrame(maxFrame) {}

    void append(const char* data, size_t size);
    // The next whole frame; nothing while more bytes are needed. Throws JetFrameError.
    std::optional<JetFrame> next();
    // Bytes of a frame not yet complete.
    bool partial() const { return m_pos < m_buffer.size(); }

private:
    uint64_t m_maxFrame;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

}  // namespace wendle
