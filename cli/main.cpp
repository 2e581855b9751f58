#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <streambuf>

#include "CliCommand.h"
#include "platform/CoreDumps.h"
#include "platform/FileName.h"

namespace {

// Standard output, written straight to the descriptor. The stream layer forgets why a write
// failed, and once a stream has failed it never writes again, so its last flush could not say
// either: here the first failure's reason is kept, later output is dropped, and the final
// flush fails with that reason in errno.
class StandardOutput : public std::streambuf {
public:
    StandardOutput() { setp(m_buffer, m_buffer + sizeof m_buffer); }
    ~StandardOutput() override { drain(); }

protected:
    int_type overflow(int_type c) override {
        drain();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        drain();
        if (m_error != 0) {
            errno = m_error;
            return -1;
        }
        return 0;
    }

private:
    void drain() {
        const char* p = pbase();
        while (p < pptr() && m_error == 0) {
            const ssize_t n = ::write(STDOUT_FILENO, p, static_cast<size_t>(pptr() - p));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                m_error = n < 0 ? errno : EIO;
                break;
            }
            p += n;
        }
        setp(m_buffer, m_buffer + sizeof m_buffer);
    }

    char m_buffer[65536];
    int m_error = 0;
};

}  // namespace

int main(int argc, char** argv) {
    wendle::platform::switchOffCoreDumps();
    QCoreApplication app(argc, argv);
    // Arguments keep their bytes, as file names do: a listing named in Latin-1 on a UTF-8
    // system is still found (Qt's own decoding would turn its bytes into U+FFFD).
    QStringList args;
    for (int i = 1; i < argc; ++i) {
        args << wendle::platform::decodeFileName(argv[i]);
    }
    StandardOutput standardOutput;
    std::ostream out(&standardOutput);
    const int status =
        wendle::cli::run(args, std::cin, out, std::cerr, ::isatty(STDERR_FILENO) != 0);
    // Closing standard output can still fail (a full disk, a network file); run has already
    // reported a failure that showed earlier.
    if (::close(STDOUT_FILENO) != 0 && errno != EBADF && status != 2) {
        std::fprintf(stderr, "wendle-cli: cannot write the output: %s\n", std::strerror(errno));
        return 2;
    }
    return status;
}
