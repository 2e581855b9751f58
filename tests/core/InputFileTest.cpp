// Files read whole or a piece at a time while another program changes them, and inputs that
// would never end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "demo/DemoData.h"
#include "platform/InputFile.h"
#include "platform/TextFile.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

class InputFileTest : public ::testing::Test {
protected:
    QString file(const QByteArray& bytes) {
        const QString path = dir.filePath(QStringLiteral("input.txt"));
        writeFileBytes(path, bytes);
        return path;
    }
    static void resize(const QString& path, qint64 size) {
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), size), 0);
    }
    static QString message(const std::function<void()>& read) {
        try {
            read();
        } catch (const FileError& e) {
            return e.message();
        }
        return QStringLiteral("(no error)");
    }
    QTemporaryDir dir;
};

TEST_F(InputFileTest, ReadsWhatTheFileHeldWhenOpened) {
    const QString path = file("line one\r\nline two\r\n");
    InputFile whole(path);
    EXPECT_EQ(whole.readAll(), QByteArray("line one\r\nline two\r\n"));

    // Bytes added after the open are not read: a file that keeps growing still ends.
    InputFile growing(path);
    QFile more(path);
    ASSERT_TRUE(more.open(QIODevice::Append));
    more.write("line three\r\n");
    more.close();
    char buffer[64];
    EXPECT_EQ(growing.read(buffer, sizeof buffer), 20);
    EXPECT_EQ(growing.read(buffer, sizeof buffer), 0);
}

// A file cut short under the reader was what made a mapped read die of SIGBUS; read here,
// it is reported, and what was read before stays intact.
TEST_F(InputFileTest, AFileChangedWhileReadIsReportedNeverReadPastItsEnd) {
    QByteArray bytes(200000, 'x');
    const QString path = file(bytes);
    const QString changed = QStringLiteral("Cannot read '%1': It changed while it was read")
                                .arg(QDir::toNativeSeparators(path));

    InputFile cut(path);
    char buffer[1000];
    ASSERT_EQ(cut.read(buffer, sizeof buffer), 1000);
    resize(path, 10);
    EXPECT_EQ(message([&] {
                  while (cut.read(buffer, sizeof buffer) > 0) {
                  }
              }),
              changed);

    writeFileBytes(path, bytes);
    InputFile rewritten(path);
    ASSERT_EQ(rewritten.read(buffer, sizeof buffer), 1000);
    QFile same(path);
    ASSERT_TRUE(same.open(QIODevice::ReadWrite));
    same.write("y");  // same size, written to
    same.close();
    EXPECT_EQ(message([&] { rewritten.readAll(); }), changed);

    InputFile whole(path);
    const QByteArray read = whole.readAll();
    resize(path, 0);
    EXPECT_EQ(read.size(), bytes.size());
    EXPECT_EQ(read.count('x'), bytes.size() - 1);
}

TEST_F(InputFileTest, InputsThatMayNeverEndAreRefused) {
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const auto& [path, kind] :
         {std::pair{QStringLiteral("/dev/zero"), "a device"}, std::pair{fifo, "a FIFO"}}) {
        // Captured by name: clang (clang-tidy) before 16 cannot capture a structured binding.
        EXPECT_EQ(message([&named = path] { InputFile refused(named); }),
                  QStringLiteral("Cannot read '%1': Not a regular file (%2)")
                      .arg(path, QLatin1String(kind)));
    }
}

// The document is read before the run writes anything; a document that another program cuts
// and rewrites meanwhile ends the run with a message or imports what was read, and the
// database stays whole. Under a mapped read this killed the run with SIGBUS.
TEST(ImportDocument, ADocumentCutAndRewrittenMeanwhileNeverCrashesTheImport) {
    FixtureDb fx;
    fx.addPatch(patchRow("101", "Before"));
    fx.close();
    const QString document = fx.dir() + QStringLiteral("/full.out");
    const QByteArray bytes = demo::generatePatchDocument(20000, 7);
    writeFileBytes(document, bytes);

    std::atomic<bool> stop{false};
    std::thread cutter([&] {
        const QByteArray name = QFile::encodeName(document);
        while (!stop) {
            if (::truncate(name.constData(), 4096) != 0) {
                return;  // the checks below then find a whole document
            }
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            writeFileBytes(document, bytes);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WENDLE_DB_PASSWORD"), FixtureDb::kPassword);
    for (int run = 0; run < 4; ++run) {
        QProcess cli;
        cli.setProcessEnvironment(env);
        cli.start(QStringLiteral(WENDLE_CLI_PATH),
                  {QStringLiteral("--db"), fx.path(), QStringLiteral("import"), document});
        ASSERT_TRUE(cli.waitForFinished(60000));
        const QString err = QString::fromUtf8(cli.readAllStandardError());
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_TRUE(cli.exitCode() == 0 || cli.exitCode() == 2) << cli.exitCode();
        if (cli.exitCode() == 2) {
            EXPECT_TRUE(err.startsWith(QStringLiteral("wendle-cli: "))) << err.toStdString();
        }
    }
    stop = true;
    cutter.join();
    EXPECT_FALSE(QFile::exists(fx.path() + QStringLiteral("-journal")));
    PatchDatabase db(fx.path(), FixtureDb::kPassword);
    EXPECT_GE(db.rowCount(table::FullOut), 1);
}

}  // namespace
