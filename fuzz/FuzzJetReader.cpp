// Feeds arbitrary bytes to the Jet reader: bytes that begin as a Jet file go to the real
// wendle-jet-reader, as an import would hand it a file, and whatever it does with them (a
// crash of libmdb included) must end in frames that follow the rules or in JetReaderStopped,
// within its limits; any other bytes go straight to the frame reader, which must refuse
// nonsense rather than believe it. Traps on any other outcome.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

#include "database/JetFrame.h"
#include "database/JetReaderProcess.h"

using wendle::database::JetFrame;
using wendle::database::JetFrameError;
using wendle::database::JetFrameReader;
using wendle::database::JetFrameType;
using wendle::database::JetReaderProcess;
using wendle::database::JetReaderStopped;

using namespace wendle;

namespace {

void require(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

// What an import does with the reader's answer, every table chosen, checking each promise.
void readThroughTheReader(const QString& file, int64_t size) {
    try {
        JetReaderProcess reader(file, size);
        JetFrame catalog = reader.next();
        if (catalog.type == JetFrameType::Failure) {
            return;
        }
        require(catalog.type == JetFrameType::Catalog);
        QList<int> all;
        for (int i = 0; i < catalog.texts.size(); ++i) {
            all << i;
        }
        reader.choose(all);
        std::vector<qsizetype> fields;
        for (int i : all) {
            const JetFrame table = reader.next();
            if (table.type == JetFrameType::Failure) {
                return;
            }
            require(table.type == JetFrameType::Table && table.name == catalog.texts[i]);
            fields.push_back(table.texts.size());
        }
        for (qsizetype count : fields) {
            if (count == 0) {
                continue;  // the reader sends no rows for a table without fields
            }
            uint64_t rows = 0;
            for (;;) {
                const JetFrame frame = reader.next();
                if (frame.type == JetFrameType::Failure) {
                    return;
                }
                if (frame.type == JetFrameType::TableEnd) {
                    require(frame.count == rows);
                    break;
                }
                require(frame.type == JetFrameType::Row && frame.texts.size() == count);
                ++rows;
            }
        }
        require(reader.next().type == JetFrameType::Done);
        reader.finish();
    } catch (const JetReaderStopped&) {
        // A crash, a limit or nonsense: the import would end here with its message.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (bytes.startsWith(QByteArray("\x00\x01\x00\x00Standard ", 13))) {
        static QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("input.mdb"));
        QFile out(file);
        require(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        require(out.write(bytes) == bytes.size());
        out.close();
        readThroughTheReader(file, bytes.size());
        return 0;
    }
    JetFrameReader reader(64 * 1024);
    reader.append(bytes.constData(), size);
    try {
        while (std::optional<JetFrame> frame = reader.next()) {
            require(frame->type != JetFrameType::Row || frame->texts.size() <= bytes.size() / 4);
        }
    } catch (const JetFrameError&) {
        // refused, as it should be
    }
    return 0;
}
