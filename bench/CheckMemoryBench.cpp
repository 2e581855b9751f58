// Peak memory of a whole `wendle-cli check` over a 200 MB listing, as the kernel counts it
// for the child process (its largest resident set), for listings of three shapes: patch lines
// of the table's patches, LPAT blocks of megabyte lines, and one line without an end. The
// check reads the listing and writes the report a piece at a time, so the peak should not
// grow with either; the target is below 64 MB. Run alone:
//   build/bench/wendle_bench --benchmark_filter=CheckPeakMemory
// (with WENDLE_BENCH_CLI=path/to/wendle-cli to measure another build of it).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "BenchDatabase.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "platform/OutputFile.h"
#include "platform/TextFile.h"

using wendle::database::quoteIdentifier;
using wendle::database::Statement;
using wendle::platform::OutputFile;
namespace field = wendle::database::field;
namespace table = wendle::database::table;

using namespace wendle;

namespace {

constexpr qint64 kListingBytes = qint64(200) << 20;
constexpr double kTargetMb = 64;

enum Shape { PatchLines, LongBlockLines, OneEndlessLine };

// A piece that, repeated, makes a listing of the shape.
QByteArray unit(Shape shape) {
    switch (shape) {
        case PatchLines: {
            QByteArray out;
            Statement st(
                bench::filledDatabase().db(),
                QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                    .arg(quoteIdentifier(field::PatchNumber), quoteIdentifier(table::FullOut)));
            int line = 0;
            while (st.step()) {
                const QByteArray number = st.text(0).toLatin1();
                if (number.isEmpty() || number.size() > 5) {
                    continue;
                }
                const QByteArray issue = QByteArray::number(line++ % 9 + 1).rightJustified(2, ' ');
                out += number.rightJustified(5, '0') + " " + issue + " A  fitted 12/03/24\r\n";
            }
            return out;
        }
        case LongBlockLines: {
            const QByteArray longLine(1 << 20, 'x');
            return "LPAT\r\n" + longLine + "\r\n" + longLine + "\r\n" + longLine +
                   "\r\n00101  1 A  fitted\r\n";
        }
        case OneEndlessLine:
            return QByteArray(1 << 20, 'z');
    }
    return {};
}

QString writeListing(QTemporaryDir& dir, Shape shape) {
    const QString path = dir.filePath(QStringLiteral("switch.lis"));
    const QByteArray piece = unit(shape);
    OutputFile out(path);
    for (qint64 written = 0; written < kListingBytes; written += piece.size()) {
        out.write(std::string_view(piece.constData(), size_t(piece.size())));
    }
    out.commit();
    return path;
}

// The peak resident set of a process's own memory in MB (VmHWM), read from /proc.
double highWaterMb(pid_t pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
        }
    }
    return -1;
}

// Runs wendle-cli with standard output to /dev/null; its peak resident set in MB, or -1.
// The peak is read as the program ends, held there by ptrace: the rusage of a child counts the
// memory of the process that started it too, which here holds a database of its own.
// WENDLE_BENCH_CLI names another wendle-cli to measure, such as an earlier build.
double peakMb(const QStringList& args, int& status) {
    const QByteArray other = qgetenv("WENDLE_BENCH_CLI");
    std::vector<QByteArray> owned{other.isEmpty() ? QByteArrayLiteral(WENDLE_CLI_PATH) : other};
    for (const QString& a : args) {
        owned.push_back(QFile::encodeName(a));
    }
    std::vector<char*> argv;
    for (QByteArray& a : owned) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    double peak = -1;
    int wstatus = 0;
    bool started = false;
    while (::waitpid(pid, &wstatus, 0) == pid) {
        if (WIFEXITED(wstatus) || WIFSIGNALED(wstatus)) {
            status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
            return peak;
        }
        int signal = WSTOPSIG(wstatus);
        if (!started && signal == SIGTRAP) {
            started = true;  // stopped at the exec: stop it again as it exits
            ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
            signal = 0;
        } else if (signal == SIGTRAP && (wstatus >> 16) == PTRACE_EVENT_EXIT) {
            peak = highWaterMb(pid);
            signal = 0;
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(intptr_t(signal)));
    }
    return -1;
}

void BM_CheckPeakMemory(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const int mode = static_cast<int>(state.range(1));  // 0 report out, 1 --output, 2 --summary
    QTemporaryDir dir;
    const QString listing = writeListing(dir, shape);
    qputenv("WENDLE_DB_PASSWORD", bench::kPassword.toUtf8());
    QStringList args{QStringLiteral("--db"), bench::closedDatabasePath(), QStringLiteral("check"),
                     listing};
    if (mode == 1) {
        args << QStringLiteral("--output") << dir.filePath(QStringLiteral("report.txt"));
    } else if (mode == 2) {
        args << QStringLiteral("--summary");
    }
    double peak = 0;
    for (auto _ : state) {
        int status = -1;
        peak = peakMb(args, status);
        if (peak < 0 || status > 1) {
            state.SkipWithError("wendle-cli check failed");
            return;
        }
    }
    state.counters["listing_MB"] = double(kListingBytes) / (1 << 20);
    state.counters["peak_MB"] = peak;
    state.counters["target_MB"] = kTargetMb;
    if (mode == 1) {
        state.counters["report_MB"] =
            double(QFile(dir.filePath(QStringLiteral("report.txt"))).size()) / (1 << 20);
    }
    state.SetLabel(peak < kTargetMb ? "below target" : "OVER THE 64 MB TARGET");
}
BENCHMARK(BM_CheckPeakMemory)
    ->ArgNames({"shape", "mode"})
    ->Args({PatchLines, 0})
    ->Args({PatchLines, 1})
    ->Args({PatchLines, 2})
    ->Args({LongBlockLines, 0})
    ->Args({OneEndlessLine, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
