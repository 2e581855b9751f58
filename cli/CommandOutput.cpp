/*
 * Picks the destination named by --output and sends a command's bytes there: to the context's
 * output stream when the name is empty, otherwise to that file.
 */
#include "CommandOutput.h"

#include <ostream>

#include "platform/TextFile.h"

using wendle::platform::writeFileBytes;

namespace wendle::cli {

QString outputFile(const Args& args) {
    const QString output = args.nonEmptyValue(QStringLiteral("--output"));
    return output == QLatin1String("-") ? QString() : output;
}

void deliver(Context& context, const QString& output, const QByteArray& bytes) {
    if (output.isEmpty()) {
        context.out.write(bytes.constData(), bytes.size());
    } else {
        writeFileBytes(output, bytes);
    }
}

}  // namespace wendle::cli
