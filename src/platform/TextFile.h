#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

#include "platform/FileError.h"

namespace wendle::platform {

// Splits file bytes into lines. CR LF, a lone LF and a lone CR each end a line; a final
// line without an ending still counts, an ending at the very end adds no empty line.
std::vector<std::string_view> splitLines(std::string_view bytes);

// Whole-file reads and writes; both throw FileError with a message fit for a message box.
// Only a regular file is read: a FIFO or a device may never end. The write replaces the
// file whole or not at all (OutputFile).
QByteArray readFileBytes(const QString& path);
void writeFileBytes(const QString& path, const QByteArray& bytes);

// Reads a Windows-1252 text file as decoded lines.
QStringList readTextLines(const QString& path);
// Writes each line in Windows-1252 followed by CR LF, replacing the file.
void writeTextLines(const QString& path, const QStringList& lines);

}  // namespace wendle::platform
