#pragma once

#include <QByteArray>
#include <QString>

#include "CliCommand.h"

namespace wendle::cli {

// The file --output names; empty for standard output, without the option or for "-".
QString outputFile(const Args& args);

// The bytes to FILE, or as they are to standard output.
void deliver(Context& context, const QString& output, const QByteArray& bytes);

}  // namespace wendle::cli
