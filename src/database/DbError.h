#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

namespace wendle {

// A failure of the storage engine or of the data layer: the number and the description
// that the "ERROR #" box and the handlers' failure paths show.
class DbError : public std::exception {
public:
    DbError(int code, QString message)
        : m_code(code), m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}

    int code() const { return m_code; }
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    int m_code;
    QString m_message;
    QByteArray m_utf8;
};

// Data-layer errors that DAO raised and SQLite has no code for.
namespace dberr {
constexpr int NoCurrentRecord = 3021;  // "No current record."
constexpr int ItemNotFound = 3265;     // field name not in the result
constexpr int ReadOnly = 3027;         // write through a read-only source
}  // namespace dberr

}  // namespace wendle
