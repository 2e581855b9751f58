#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

namespace wendle {

// Splits file bytes into lines. CR LF, a lone LF and a lone CR each end a line; a final
// line without an ending still counts, an ending at the very end adds no empty line.
std::vector<std::string_view> splitLines(std::string_view bytes);

// The reasons text file work fails, as the user is shown them.
class FileError : public std::exception {
public:
    explicit FileError(QString message)
        : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// Whole-file reads and writes; both throw FileError with a message fit for a message box.
QByteArray readFileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);

// Reads a Windows-1252 text file as decoded lines.
QStringList readTextLines(const QString& path);
// Writes each line in Windows-1252 followed by CR LF, replacing the file.
void writeTextLines(const QString& path, const QStringList& lines);

}  // namespace wendle
