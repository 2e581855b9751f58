/*
 * Checks that wendle-cli stops with status 2 and a message on standard error when its options,
 * settings file, database path, input document or output are not what they should be. Most tests
 * run the program through runCli on a FixtureDb that SetUp fills with patch 101 and closes. Each
 * table of cases is checked for status, exact standard error and an empty standard output.
 * Settings files, a FIFO, looped links and a sparse 1 GiB file are made in the fixture folder.
 * Write failures are checked in-process through cli::run with a stream that rejects every write,
 * and on a real process whose standard output is /dev/full.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <cerrno>
#include <cstring>
#include <random>
#include <streambuf>

#include "Tsv.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "support/CliRun.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::test;

namespace {

// Each test starts from a database holding only patch 101, which is closed before any test runs
// the program against it.
class CliOptions : public ::testing::Test {
protected:
    void SetUp() override {
        fx.addPatch(patchRow("101", "kept"));
        fx.close();
    }
    void dumpToAFullDevice() const;
    // Writes the bytes to a file of that name in the fixture folder and returns its path; an
    // existing file of that name is truncated first, so one name can be rewritten each round. A
    // failed open only records a non-fatal failure, and the path is still returned.
    QString file(const QString& name, const QByteArray& bytes) const {
        const QString path = fx.dir() + QLatin1Char('/') + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    FixtureDb fx;
};

// A stream whose every write fails, as on a full disk.
class FullDisk : public std::streambuf {
protected:
    // Returning eof from overflow reports that a single character could not be written.
    int overflow(int) override { return traits_type::eof(); }
    // Returning 0 says no character was taken, so the ostream using this buffer sets badbit on the
    // first write of any length.
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

}  // namespace

// Each of these once went on with a default (the user's own database, the default password)
// or a misleading message; each must stop with status 2 and say what is wrong.
TEST_F(CliOptions, BadGlobalOptionsAreErrors) {
    const QString folder = fx.dir() + QStringLiteral("/folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Neither line is a key=value pair, and the section header is never closed.
    const QString malformed = file(QStringLiteral("bad.ini"), "DatabasePath\n[Wendle\n");
    struct Case {
        QStringList args;
        QString message;
    };
    // The cases cover empty values, settings files that are missing, folders or malformed, an
    // unknown option, folders given as a database or document, contradictory create flags, an
    // empty --output in both spellings, and global options placed after the command.
    const std::vector<Case> cases = {
        {{"--db", "", "--config", fx.iniPath(), "dump"},
         "wendle-cli: --db was given an empty value"},
        {{"--config", "", "dump"}, "wendle-cli: --config was given an empty value"},
        {{"--db", fx.path(), "--config", fx.dir() + "/absent.ini", "dump"},
         "wendle-cli: settings file '" + fx.dir() + "/absent.ini' does not exist"},
        {{"--db", fx.path(), "--config", folder, "dump"},
         "wendle-cli: settings file '" + folder + "' is a folder"},
        {{"--db", fx.path(), "--config", malformed, "dump"},
         "wendle-cli: settings file '" + malformed + "' is not a settings (INI) file"},
        {{"--bogus"}, "wendle-cli: unknown option --bogus"},
        {{"--config", fx.iniPath(), "--db", folder, "dump"},
         "wendle-cli: ERROR #14: '" + folder + "' is a folder, not a database file."},
        {{"--config", fx.iniPath(), "--db", folder, "create"},
         "wendle-cli: ERROR #14: '" + folder + "' is a folder, not a database file."},
        {{"--config", fx.iniPath(), "--db", fx.path(), "import", folder},
         "wendle-cli: Cannot read '" + folder + "': It is a folder, not a file"},
        {{"--config", fx.iniPath(), "--db", fx.path(), "create", "--force", "--if-missing"},
         "wendle-cli: --force and --if-missing contradict each other"},
        {{"--config", fx.iniPath(), "--db", fx.path(), "list", "--format", "patches", "--output",
          ""},
         "wendle-cli: --output was given an empty value"},
        {{"--config", fx.iniPath(), "--db", fx.path(), "check", "--output=", "-"},
         "wendle-cli: --output was given an empty value"},
        {{"--config", fx.iniPath(), "search", "--db", fx.path()},
         "wendle-cli: unknown option --db (global options come before the command: wendle-cli "
         "--db PATH COMMAND ...)"},
        {{"dump", "--version"},
         "wendle-cli: unknown option --version (global options come before the command: "
         "wendle-cli --version COMMAND ...)"},
    };
    // Every case must give status 2, exactly its message plus one line feed on standard error, and
    // nothing on standard output; the joined arguments identify a failing case.
    for (const Case& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, (c.message + QLatin1Char('\n')).toStdString());
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // Only --config is given here, so the database comes from the settings file, and the row for
    // 101 must still follow the header line.
    const CliResult dump = runCli({"--config", fx.iniPath(), "dump"});
    EXPECT_NE(dump.out.find("\n101\t"), std::string::npos);  // create --force left it alone
}

// Every message about a file names it and says what is wrong with it.
TEST_F(CliOptions, FilesThatAreNotWhatTheyShouldBe) {
    const QString fifo = fx.dir() + QStringLiteral("/fifo");
    // A FIFO opened for reading would block until a writer appears, so each case using it must be
    // refused by its file type rather than by reading it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Inside double quotes the settings reader turns the \n escape into a real line break, so the
    // value read back holds a control character.
    const QString quoted = file(QStringLiteral("quoted.ini"),
                                "DatabasePath=\"/tmp/full.db\\n\"\nDatabasePassword=test-pw\n");
    // The eight bytes are given with an explicit length because they contain NUL bytes, which
    // would end a plain C string early; the literal is split so the hex escape does not absorb the
    // letters after it.
    const QString binary =
        file(QStringLiteral("binary.ini"),
             QByteArray("DatabasePath=/tmp/full.db\n") + QByteArray("\x7f"
                                                                    "ELF\x02\x01\x00\x00",
                                                                    8));
    const QString base = fx.dir() + QLatin1Char('/');
    const QString huge = base + QStringLiteral("huge.out");
    {
        QFile f(huge);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // (1 << 30) + 1 is 1,073,741,825 bytes, one byte over 1 GiB, the smallest size the import
        // must refuse.
        ASSERT_TRUE(f.resize((qint64(1) << 30) + 1));  // sparse: no room taken on the disk
    }
    // Links in a loop lead nowhere: no file is missing.
    const QString loop = base + QStringLiteral("loop.out");
    // QFile::link(target, name) makes name point at target, so these two calls make loop2.out
    // point at loop.out and loop.out at loop2.out, and opening either fails with ELOOP.
    ASSERT_TRUE(QFile::link(loop, base + QStringLiteral("loop2.out")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("loop2.out"), loop));
    // A path that the settings reader takes for something else than text.
    const QString binaryPath =
        file(QStringLiteral("bytes.ini"), "DatabasePath=@ByteArray(/tmp/full.db)\n");
    // Without double quotes the comma makes the settings reader return a list of two strings.
    const QString listPath = file(QStringLiteral("list.ini"), "DatabasePath=/tmp/a,b/full.db\n");
    struct Case {
        QStringList args;
        QString message;
    };
    // These messages omit the "wendle-cli: " prefix, which the loop below adds to each.
    const std::vector<Case> cases = {
        {{"--config", binary, "dump"},
         "settings file '" + binary + "' is not a settings (INI) file: line 2 holds binary data"},
        {{"--config", fifo, "dump"}, "settings file '" + fifo + "' is a FIFO, not a file"},
        {{"--config", quoted, "dump"},
         "the DatabasePath setting in '" + quoted +
             "' holds a control character (such as a line break), which no file name should "
             "hold"},
        {{"--config", fx.iniPath(), "--db", fifo, "dump"},
         "ERROR #14: '" + fifo + "' is a FIFO, not a database file."},
        {{"--config", fx.iniPath(), "--db", "/dev/null", "dump"},
         "ERROR #14: '/dev/null' is a device, not a database file."},
        {{"--config", fx.iniPath(), "--db", fx.path(), "import", fifo},
         "Cannot read '" + fifo + "': Not a regular file (a FIFO)"},
        {{"--config", fx.iniPath(), "--db", fx.path(), "import", "/dev/zero"},
         "Cannot read '/dev/zero': Not a regular file (a device)"},
        {{"--config", fx.iniPath(), "--db", fx.path(), "import", base + "nosuch.out"},
         "Cannot read '" + base + "nosuch.out': File not found"},
        {{"--config", fx.iniPath(), "--db", fx.path(), "import", base + "no/such.out"},
         "Cannot read '" + base + "no/such.out': Folder '" + base + "no' not found"},
        {{"--config", fx.iniPath(), "--db", fx.path(), "check", fifo},
         "Cannot read '" + fifo + "': Not a regular file (a FIFO)"},
        {{"--config", fx.iniPath(), "--db", fx.path(), "import", huge},
         "The document '" + huge +
             "' is larger than 1 GiB, the most the update reads; nothing was imported."},
        {{"--config", fx.iniPath(), "--db", fx.path(), "import", "-"},
         "import reads the patch document from a named file, not from standard input: give "
         "the document's file name"},
        {{"--config", fx.iniPath(), "--db", fx.path(), "import", loop},
         "Cannot read '" + loop + "': " + QString::fromLocal8Bit(std::strerror(ELOOP))},
        {{"--config", fx.iniPath(), "--db", fx.path(), "import", base + "two\nlines.out"},
         "Cannot read '" + base + "two'$'\\n''lines.out': File not found"},
        {{"--config", binaryPath, "dump"},
         "the DatabasePath setting in '" + binaryPath +
             "' is not text (it holds a stored QByteArray value): write the name there as plain "
             "text"},
        {{"--config", listPath, "dump"},
         "the DatabasePath setting in '" + listPath +
             "' is a list, not a name (it holds a comma outside double quotes): put the name in "
             "double quotes"},
        {{"--config", fx.iniPath(), "--db", fx.path(), "dump", "NO SUCH"},
         "no table named NO SUCH in '" + fx.path() +
             "' (it has: FULL OUT, Loadpatch, OLD FULL OUT, UK FIRMWARE)"},
    };
    // The expected text for the looped link comes from strerror in the local encoding, so it
    // matches whatever language the system reports ELOOP in.
    for (const Case& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, ("wendle-cli: " + c.message + QLatin1Char('\n')).toStdString());
    }
    // A path given on the command line stands in for the broken setting.
    EXPECT_EQ(runCli({"--config", quoted, "--db", fx.path(), "dump"}).status, 0);
}

// Random bytes read as settings that set nothing, so the defaults quietly took their place.
TEST_F(CliOptions, RandomBytesAreNotSettings) {
    // A fixed seed of 16 gives the same twenty 300-byte files on every run, so a failure can be
    // repeated.
    std::mt19937 random(16);
    for (int round = 0; round < 20; ++round) {
        QByteArray bytes;
        for (int i = 0; i < 300; ++i) {
            // Masking with 0xff keeps one byte of each 32-bit draw, so every value from 0 to 255
            // can occur, NUL and line breaks included.
            bytes.append(static_cast<char>(random() & 0xff));
        }
        const QString ini = file(QStringLiteral("random.ini"), bytes);
        const CliResult r = runCli({"--config", ini, "--db", fx.path(), "dump"});
        EXPECT_EQ(r.status, 2) << round;
        // rfind with a start of 0 only matches at position 0, so this checks that standard error
        // begins with the message; the text after it varies with the bytes.
        EXPECT_EQ(
            r.err.rfind(("wendle-cli: settings file '" + ini + "' is not a settings (INI) file")
                            .toStdString(),
                        0),
            0u)
            << r.err;
    }
}

TEST_F(CliOptions, AnUnreadableSettingsFileIsAnError) {
    // A process with effective user 0 can read the file despite its permissions, so the check
    // would prove nothing.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads every file";
    }
    const QString ini = file(QStringLiteral("locked.ini"), "DatabasePassword=x\n");
    // Leaving only the owner's write bit makes the file exist yet fail to open for reading.
    ASSERT_TRUE(QFile::setPermissions(ini, QFileDevice::WriteOwner));
    const CliResult r = runCli({"--db", fx.path(), "--config", ini, "dump"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot be read"), std::string::npos) << r.err;
}

TEST_F(CliOptions, OutputThatCannotBeWrittenIsAnError) {
    // Each case writes to standard output by a different path: a full dump, one table, a search
    // listing and the help text.
    const std::vector<QStringList> cases = {
        {"dump"},
        {"dump", "Loadpatch"},
        {"search", "--reset"},
        {"--help"},
    };
    for (const QStringList& c : cases) {
        FullDisk full;
        std::ostream out(&full);
        std::ostringstream err;
        // The global options come first and the case's words are appended after them, as the
        // command line requires.
        const int status = cli::run(QStringList{"--config", fx.iniPath(), "--db", fx.path()} << c,
                                    out, err, false);
        EXPECT_EQ(status, 2) << c.join(' ').toStdString();
        // Only the start is compared, since the reason after the prefix comes from the stream.
        EXPECT_EQ(err.str().rfind("wendle-cli: cannot write the output", 0), 0u) << err.str();
    }
}

// Also when the output is larger than a buffer: the first failed write's reason is kept.
TEST_F(CliOptions, DumpToAFullDeviceFails) {
    if (!QFile::exists(QStringLiteral("/dev/full"))) {
        GTEST_SKIP() << "no /dev/full";
    }
    // The small pass fails on the first write; the large pass adds enough rows that the failure
    // shows up only after earlier output.
    for (const bool large : {false, true}) {
        // The database is opened only inside this block, so it is closed again before the program
        // is started on it.
        if (large) {
            PatchDatabase db(fx.path(), FixtureDb::kPassword);
            // One transaction around the 2,000 inserts writes them as a single commit; 2,000
            // descriptions of 200 characters add 400,000 characters to the dump.
            Transaction tx(db.db());
            Statement insert(db.db(), "INSERT INTO [FULL OUT] ([DESCRIPTION]) VALUES (?1)");
            for (int i = 0; i < 2000; ++i) {
                // A statement must be reset before it is bound and stepped again.
                insert.reset();
                insert.bind(1, QString(200, QLatin1Char('x')));
                insert.step();
            }
            tx.commit();
        }
        SCOPED_TRACE(large ? "large" : "small");
        dumpToAFullDevice();
    }
}

// Starts the built program with its standard output redirected to /dev/full, where every write
// fails with ENOSPC. No --db is passed, so the database is the one named in the settings file. The
// test fails if the program has not exited within 20 seconds. The exact message with the system's
// reason is compared, so a later error must not replace the first one.
void CliOptions::dumpToAFullDevice() const {
    QProcess cli;
    // The system's reason comes in the locale's language; this test reads the English one.
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    cli.setProcessEnvironment(env);
    cli.setStandardOutputFile(QStringLiteral("/dev/full"));
    cli.start(QStringLiteral(WENDLE_CLI_PATH),
              {QStringLiteral("--config"), fx.iniPath(), QStringLiteral("dump")});
    ASSERT_TRUE(cli.waitForFinished(20000));
    EXPECT_EQ(cli.exitCode(), 2);
    EXPECT_EQ(cli.readAllStandardError().toStdString(),
              "wendle-cli: cannot write the output: No space left on device\n");
}

// Backslash, tab, CR, LF and NUL each become a two-character escape, so no value can split a field
// or a row.
TEST(Tsv, EscapesEveryCharacterThatWouldBreakALine) {
    const QString value = QStringLiteral("a\\b\tc\rd\ne") + QChar(0) + QStringLiteral("f");
    EXPECT_EQ(cli::tsvValue(value).toStdString(), "a\\\\b\\tc\\rd\\ne\\0f");
    // A null QString becomes \N, while an empty one stays empty, so the two remain distinguishable
    // in the output.
    EXPECT_EQ(cli::tsvValue(QString()), QStringLiteral("\\N"));
    EXPECT_EQ(cli::tsvValue(QStringLiteral("")), QStringLiteral(""));
}
