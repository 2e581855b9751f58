#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <optional>

namespace wendle::platform {

// Every failure the program reports: a message fit for a message box or the command line,
// and, where an engine gave one, its error number (the "ERROR #" box shows both).
class Error : public std::exception {
public:
    explicit Error(QString message, std::optional<int> code = std::nullopt)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()), m_code(code) {}

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    bool hasCode() const { return m_code.has_value(); }
    int code() const { return m_code.value_or(0); }

private:
    QString m_message;
    QByteArray m_utf8;
    std::optional<int> m_code;
};

}  // namespace wendle::platform
