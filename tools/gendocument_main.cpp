// wendle-gendoc: writes a made-up patch document for demos, manual tests and benchmarks.
#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DemoData.h"

namespace {

int usage() {
    std::fputs("usage: wendle-gendoc [--entries N] [--seed S] [--old] OUTPUT\n", stderr);
    return 2;
}

bool parseNumber(const char* text, unsigned long max, unsigned long& value) {
    char* end = nullptr;
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v > max || text[0] == '-') {
        return false;
    }
    value = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long entries = 1000;
    unsigned long seed = 1;
    bool old = false;
    const char* output = nullptr;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--entries") == 0 && i + 1 < argc) {
            if (!parseNumber(argv[++i], 10000000, entries)) {
                return usage();
            }
        } else if (std::strcmp(arg, "--seed") == 0 && i + 1 < argc) {
            if (!parseNumber(argv[++i], 0xFFFFFFFFul, seed)) {
                return usage();
            }
        } else if (std::strcmp(arg, "--old") == 0) {
            old = true;
        } else if (arg[0] == '-' || output != nullptr) {
            return usage();
        } else {
            output = arg;
        }
    }
    if (output == nullptr) {
        return usage();
    }
    const int count = static_cast<int>(entries);
    const auto s = static_cast<uint32_t>(seed);
    const QByteArray document = old ? wendle::demo::generateOldPatchDocument(count, s)
                                    : wendle::demo::generatePatchDocument(count, s);
    QFile file(QString::fromLocal8Bit(output));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(document) != document.size()) {
        std::fprintf(stderr, "wendle-gendoc: %s: %s\n", output,
                     file.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
