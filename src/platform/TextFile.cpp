/*
 * Byte and text file helpers: the text pair converts Windows-1252 lines and is built on the byte
 * pair, which reads through InputFile and writes through OutputFile.
 */
#include "platform/TextFile.h"

#include "platform/Cp1252.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"

namespace wendle::platform {

// Lines are views into bytes, so bytes must outlive them; "a\r\nb\n\rc" gives a, b, an empty line
// from the lone CR, and c.
std::vector<std::string_view> splitLines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(bytes.substr(start, i - start));
            if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    if (start < n) {
        lines.push_back(bytes.substr(start));
    }
    return lines;
}

QByteArray readFileBytes(const QString& path) { return InputFile(path).readAll(); }

void writeFileBytes(const QString& path, const QByteArray& bytes) {
    OutputFile file(path);
    file.write(bytes);
    // commit is reached only when write did not throw.
    file.commit();
}

QStringList readTextLines(const QString& path) {
    const QByteArray bytes = readFileBytes(path);
    QStringList lines;
    // bytes stays alive through the loop, which the views into it need.
    for (std::string_view line : splitLines(std::string_view(bytes.constData(), bytes.size()))) {
        lines << fromCp1252(line);
    }
    return lines;
}

void writeTextLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += toCp1252(line);
        // The last line gets CR LF too; splitLines adds no empty line for it, so reading the file
        // back gives the same list.
        bytes += "\r\n";
    }
    writeFileBytes(path, bytes);
}

}  // namespace wendle::platform
