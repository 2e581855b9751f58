#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "database/JetFrameWriter.h"
#include "platform/Error.h"

namespace wendle::database {

// One frame as the program sees it (JetFrameWriter.h has the stream's rules): names and
// values as text, a missing value or an empty text as a null QString.
struct JetFrame {
    JetFrameType type = JetFrameType::Done;
    QString name;
    uint64_t count = 0;
    QStringList texts;
    JetFailure failure = JetFailure::Damaged;
};

// A stream that breaks its rules.
class JetFrameError : public platform::Error {
public:
    explicit JetFrameError(QString why) : platform::Error(std::move(why)) {}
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

}  // namespace wendle::database
