// The import's progress bar, as a user at a terminal sees it.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QRegularExpression>
#include <cerrno>

#include "demo/DemoData.h"
#include "platform/TextFile.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

struct TerminalRun {
    int status = -1;
    QString screen;  // everything written to the terminal
};

// Runs wendle-cli with a pseudo-terminal as its standard input, output and error.
TerminalRun runOnTerminal(const QStringList& args) {
    // Everything the child needs is made before the fork.
    std::vector<QByteArray> bytes{QByteArray(WENDLE_CLI_PATH)};
    for (const QString& a : args) {
        bytes.push_back(a.toLocal8Bit());
    }
    std::vector<char*> argv;
    for (QByteArray& b : bytes) {
        argv.push_back(b.data());
    }
    argv.push_back(nullptr);
    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    TerminalRun run;
    if (pid < 0) {
        ADD_FAILURE() << "forkpty: " << std::strerror(errno);
        return run;
    }
    QByteArray screen;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0) {
            screen.append(buffer, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has closed its side
        }
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.screen = QString::fromUtf8(screen);
    return run;
}

}  // namespace

TEST(ImportProgress, ShowsTheShareOfTheDocumentReadOnATerminalOnly) {
    FixtureDb fx;
    fx.close();
    const QString document = fx.dir() + QStringLiteral("/full.out");
    writeFileBytes(document, demo::generatePatchDocument(3000, 7));
    const QStringList args{QStringLiteral("--config"), fx.iniPath(),
                           QStringLiteral("--db"),     fx.path(),
                           QStringLiteral("import"),   document};

    const TerminalRun run = runOnTerminal(args);
    ASSERT_EQ(run.status, 0) << run.screen.toStdString();
    std::vector<int> shown;
    static const QRegularExpression bar(QStringLiteral("\\r\\[([# ]{25})\\] (\\d+)% read"));
    for (auto it = bar.globalMatch(run.screen); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const int percent = m.captured(2).toInt();
        EXPECT_EQ(m.captured(1).count(QLatin1Char('#')), percent / 4)
            << m.captured(0).toStdString();
        shown.push_back(percent);
    }
    // A redraw every 100 passes of the reading (an entry or a skipped line each), and one at
    // the end.
    ASSERT_GE(shown.size(), 31u) << run.screen.toStdString();
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_LE(shown.front(), 5);
    EXPECT_GE(shown[shown.size() - 2], 95);
    EXPECT_EQ(shown.back(), 100);
    EXPECT_TRUE(run.screen.contains(QStringLiteral("] 100% read\r\nimported 3000 patches")))
        << run.screen.toStdString();

    // A script that reads standard error gets no progress at all.
    QProcess piped;
    piped.start(QStringLiteral(WENDLE_CLI_PATH), args);
    ASSERT_TRUE(piped.waitForFinished(60000));
    EXPECT_EQ(piped.exitCode(), 0);
    EXPECT_EQ(piped.readAllStandardError(), QByteArray());
}
