#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace wendle::test {

// For as long as it lives, the programs this process starts fail the nth read(2) of one file
// with EIO: the shim (FaultyRead.c) is preloaded into them. The test process's own reads are
// left alone. One at a time.
class FaultyRead {
public:
    FaultyRead(const QString& file, int nth) {
        qputenv("LD_PRELOAD", WENDLE_FAULTY_READ_SHIM);
        qputenv("WENDLE_FAULTY_READ_FILE", file.toLocal8Bit());
        qputenv("WENDLE_FAULTY_READ_NTH", QByteArray::number(nth));
    }
    ~FaultyRead() {
        qunsetenv("LD_PRELOAD");
        qunsetenv("WENDLE_FAULTY_READ_FILE");
        qunsetenv("WENDLE_FAULTY_READ_NTH");
    }
    FaultyRead(const FaultyRead&) = delete;
    FaultyRead& operator=(const FaultyRead&) = delete;
};

}  // namespace wendle::test
