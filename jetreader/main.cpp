// wendle-jet-reader FILE: reads a Jet database for wendle and wendle-cli, which run it and read
// what it writes to its standard output (JetFrame.h). Not meant to be run by hand.
#include <fcntl.h>
#include <glib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "JetReader.h"

namespace {

// What libmdb writes to its standard streams or glib's log, held for the reader to look at:
// the first line since the last look, the rest dropped.
std::string pending;
bool pendingWhole = false;  // the first line has ended

void note(const char* text, size_t size) {
    for (size_t i = 0; i < size && !pendingWhole; ++i) {
        if (text[i] == '\n') {
            pendingWhole = !pending.empty();
        } else if (pending.size() < 500) {
            pending.push_back(text[i]);
        }
    }
}

ssize_t noteStream(void*, const char* text, size_t size) {
    note(text, size);
    return static_cast<ssize_t>(size);
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            _exit(4);  // the program that asked has gone
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

int framesFd = -1;
int errorFd = -1;

void logHandler(const gchar*, GLogLevelFlags level, const gchar* message, gpointer) {
    const size_t size = std::strlen(message);
    note(message, size);
    note("\n", 1);
    if (level & (G_LOG_FLAG_FATAL | G_LOG_LEVEL_ERROR)) {
        // glib ends the process next: this much reaches the program that runs us.
        writeAll(errorFd, message, size);
        writeAll(errorFd, "\n", 1);
    }
}

// The indexes of the tables wanted, one a line, until the end of the input.
std::optional<std::vector<int>> readChoice(const std::vector<std::string>& names) {
    std::string input;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        input.append(buffer, static_cast<size_t>(n));
        if (input.size() > 64 * 1024 * 1024) {
            return std::nullopt;
        }
    }
    std::vector<int> chosen;
    size_t index = 0;
    bool digits = false;
    for (const char c : input) {
        if (c >= '0' && c <= '9') {
            index = index * 10 + static_cast<size_t>(c - '0');
            digits = true;
            if (index >= names.size()) {
                return std::nullopt;
            }
        } else if (c == '\n' && digits) {
            chosen.push_back(static_cast<int>(index));
            index = 0;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (digits) {
        return std::nullopt;  // a line cut off
    }
    return chosen;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: wendle-jet-reader FILE (run by wendle and wendle-cli)\n", stderr);
        return 2;
    }
    // Our frames go out on the real standard output; anything libmdb prints to either
    // stream is caught as a warning and never reaches the program's user as it is.
    framesFd = dup(STDOUT_FILENO);
    errorFd = dup(STDERR_FILENO);
    if (framesFd < 0 || errorFd < 0) {
        return 2;
    }
    // A larger pipe lets the reader run further ahead of the program that stores the rows,
    // so the two wait for each other less often. Where the system refuses, the default does.
    fcntl(framesFd, F_SETPIPE_SZ, 1024 * 1024);
    cookie_io_functions_t catcher{nullptr, noteStream, nullptr, nullptr};
    FILE* caught = fopencookie(nullptr, "w", catcher);
    if (!caught) {
        return 2;
    }
    setvbuf(caught, nullptr, _IONBF, 0);
    stdout = caught;
    stderr = caught;
    g_log_set_default_handler(logHandler, nullptr);

    wendle::database::JetFrameWriter out;
    const auto send = [](std::string& bytes) {
        writeAll(framesFd, bytes.data(), bytes.size());
        bytes.clear();
    };
    const std::optional<wendle::jetreader::FileBytes> bytes =
        wendle::jetreader::readWholeFile(argv[1], out);
    if (!bytes) {
        send(out.bytes());
        return 3;
    }
    wendle::jetreader::Io io;
    io.send = send;
    io.choose = readChoice;
    io.warning = [] {
        std::string first;
        first.swap(pending);
        pendingWhole = false;
        return first;
    };
    return wendle::jetreader::readJet(bytes->view(), io);
}
