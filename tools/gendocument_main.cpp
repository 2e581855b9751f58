// wendle-gendoc: writes a made-up patch document for demos, manual tests and benchmarks.
#include <QByteArray>
#include <QFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo/DemoData.h"

namespace {

// Shared by usage(), which writes it to stderr, and help(), which writes it to stdout.
const char* const kSynopsis = "usage: wendle-gendoc [--entries N] [--seed S] [--old] OUTPUT\n";

// Returns 2, the exit status for a bad command line; main returns it directly.
int usage() {
    std::fputs(kSynopsis, stderr);
    std::fputs("'wendle-gendoc --help' says more.\n", stderr);
    return 2;
}

int help() {
    std::fputs(kSynopsis, stdout);
    std::fputs(
        "Writes a made-up patch document, in the vendor's format, for demonstrations, manual\n"
        "tests and benchmarks: 'wendle-cli import OUTPUT' or the Update item read it. The same\n"
        "entries and seed always give the same bytes.\n"
        "\n"
        "  --entries N  patch entries to write (default 1000, at most 10000000)\n"
        "  --seed S     the seed of the made-up values (default 1)\n"
        "  --old        an old-levels document, for 'wendle-cli import --old'\n"
        "  -h, --help   print this help and exit\n"
        "  --version    print the program's name and version and exit\n",
        stdout);
    // A failed flush of the help text gives exit status 1 instead of 0.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// Accepts only a whole decimal string with nothing after it, no greater than max; a leading '-' is
// refused because strtoul would otherwise wrap it to a large value, so "-1", "12x" and "" all
// fail.
bool parseNumber(const char* text, unsigned long max, unsigned long& value) {
    char* end = nullptr;
    // strtoul sets errno only on overflow, so it is cleared first to tell ERANGE from a stale
    // value.
    errno = 0;
    const unsigned long v = std::strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v > max || text[0] == '-') {
        return false;
    }
    // On failure value is left as it was, though main then exits anyway.
    value = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    unsigned long entries = 1000;
    unsigned long seed = 1;
    bool old = false;
    const char* output = nullptr;
    // --help and --version end the scan at once, even after other options.
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            return help();
        }
        if (std::strcmp(arg, "--version") == 0) {
            std::puts("wendle-gendoc " WENDLE_VERSION);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        // With no following argument, "--entries" or "--seed" drops to the '-' branch and prints
        // usage.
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
    // Both casts keep the value: entries is at most 10000000 and seed at most 0xFFFFFFFF.
    const int count = static_cast<int>(entries);
    const auto s = static_cast<uint32_t>(seed);
    const QByteArray document = old ? wendle::demo::generateOldPatchDocument(count, s)
                                    : wendle::demo::generatePatchDocument(count, s);
    QFile file(QString::fromLocal8Bit(output));
    // A short write counts as failure, and errorString gives the message.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(document) != document.size()) {
        std::fprintf(stderr, "wendle-gendoc: %s: %s\n", output,
                     file.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
