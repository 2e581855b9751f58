/*
 * Runs wendle-cli end to end through runCli against a FixtureDb that SetUp fills with four patches
 * and closes. One patch has no number and three are numbered 101 to 103, each with a status, level
 * cell or recommended mark that a test filters on. Tests cover the TSV of dump, each search filter
 * on the current and old tables, errors with status 2, create --force, and import with the changes
 * it records. writeDocument makes the patch documents the import tests read. A last test starts
 * the program as a real process and reads its /proc entries to check that it cannot leave a core
 * file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include "CliCommand.h"
#include "database/Schema.h"
#include "platform/CoreDumps.h"
#include "support/CliRun.h"
#include "support/FixtureDb.h"
#include "update/ChangeReport.h"
#include "update/ChangeSet.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

// The numberless patch has CR, LF, tab and backslash in its description to exercise escaping. The
// "6 3" cells give 101 a Y and 102 an I, which the level searches below tell apart.
class Cli : public ::testing::Test {
protected:
    void SetUp() override {
        fx.addPatch({{field::Description, "Summary\r\nwith\ttab and back\\slash"},
                     {field::Application, "The updated access database"}});
        fx.addPatch(patchRow("101", "Routing fault",
                             {{field::Application, "DPNSS routing"}, {"6 3", "Y"}}));
        fx.addPatch(patchRow("102", "Lamp", {{field::Status, "W/D"}, {"6 3", "I"}}));
        fx.addPatch(
            patchRow("103", "Queue", {{field::Status, "STALLED"}, {field::Recommended, "R"}}));
        fx.close();
    }
    // Global options must come before the command, so tests append the command and its options to
    // this list.
    QStringList base() const {
        return {QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"), fx.path()};
    }
    // The patch numbers column of a TSV answer, header excluded.
    static QStringList numbers(const std::string& tsv) {
        return tsvColumn(tsv, QStringLiteral("PATCH NUMBER"));
    }
    FixtureDb fx;
};

}  // namespace

// Dump lists the numberless patch first, so its number shows as \N and its description sits in
// column 7 with every special character escaped.
TEST_F(Cli, DumpWritesTsvWithEscapesAndNoValueMarks) {
    const CliResult r = runCli(base() << QStringLiteral("dump"));
    ASSERT_EQ(r.status, 0) << r.err;
    const QStringList lines = QString::fromStdString(r.out).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 6) << r.out;  // header, four rows, and the empty text after the last LF
    EXPECT_TRUE(
        lines.at(0).startsWith(QStringLiteral("PATCH NUMBER\tISSUE\tCLASS\tRECOMMENDED\t")));
    EXPECT_EQ(lines.at(1).section(QLatin1Char('\t'), 0, 0), QStringLiteral("\\N"));
    EXPECT_EQ(lines.at(1).section(QLatin1Char('\t'), 7, 7),
              QStringLiteral("Summary\\r\\nwith\\ttab and back\\\\slash"));
    // Patch 101 was given no Recommended value, and its cell reads as a single space rather than
    // \N.
    EXPECT_EQ(lines.at(2).section(QLatin1Char('\t'), 3, 3), QStringLiteral(" "));
    const CliResult loadpatch =
        runCli(base() << QStringLiteral("dump") << QStringLiteral("Loadpatch"));
    // The Loadpatch table has three columns and no rows, so only its header is printed.
    EXPECT_EQ(loadpatch.out, "PATCH NUMBER\tISSUE\tsoftware\n");
}

TEST_F(Cli, SearchGivesTheWindowsRows) {
    struct Case {
        QStringList args;
        QStringList expected;
    };
    // Without --reset the numberless row is left out. Status matching ignores case, so "w/d" finds
    // 102. --level 6.3 matches the "6 3" column, and --exclude-incorporated drops 102, whose cell
    // is I. "dpnss" matches part of "DPNSS routing", and "All" works as no filter.
    const std::vector<Case> cases = {
        {{}, {"101", "102", "103"}},
        {{"--reset"}, {"\\N", "101", "102", "103"}},
        {{"--status", "RELEASED", "--status", "w/d"}, {"101", "102"}},
        {{"--level", "6.3"}, {"101", "102"}},
        {{"--level", "6.3", "--exclude-incorporated"}, {"101"}},
        {{"--application", "dpnss"}, {"101"}},
        {{"--recommended"}, {"103"}},
        {{"--text", "lamp"}, {"102"}},
        {{"--level", "All", "--application", "All", "--status", "All"}, {"101", "102", "103"}},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli(base() << QStringLiteral("search") << c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(numbers(r.out), c.expected) << c.args.join(' ').toStdString();
    }
}

TEST_F(Cli, SearchOldUsesTheOldTableAndLevels) {
    // The old table names its level columns with three parts, so its search level is written
    // 3.7.002.
    fx.add(table::OldFullOut, {{field::PatchNumber, "O1"},
                               {field::Description, "Old one"},
                               {field::Application, "DPNSS"},
                               {"3 7 002", "Y"}});
    fx.add(table::OldFullOut,
           {{field::PatchNumber, "O2"}, {field::Description, "Old two"}, {"3 7 002", "I"}});
    // The rows are written and the database closed before the program opens it.
    fx.close();
    struct Case {
        QStringList args;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {{"--old"}, {"O1", "O2"}},
        {{"--old", "--level", "3.7.002"}, {"O1"}},  // an "I" cell never counts here
        {{"--old", "--application", "DPNSS"}, {"O1"}},
        {{"--old", "--text", "two"}, {"O2"}},
    };
    for (const Case& c : cases) {
        const CliResult r = runCli(base() << QStringLiteral("search") << c.args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(numbers(r.out), c.expected) << c.args.join(' ').toStdString();
    }
}

TEST_F(Cli, ErrorsGoToStandardErrorWithStatusTwo) {
    // Each case must fail before any output is written: the levels, statuses and tables named do
    // not exist, the command is unknown, or create finds the file already there.
    const std::vector<QStringList> cases = {
        {"search", "--level", "9.9"},
        {"search", "--status", "BOGUS"},
        {"search", "--old", "--status", "RELEASED"},  // the old table has no status
        {"search", "--old", "--level", "6.3"},        // not an old level
        {"dump", "NO SUCH TABLE"},
        {"frobnicate"},
        {"create"},  // the file exists
    };
    for (const QStringList& c : cases) {
        const CliResult r = runCli(base() << c);
        EXPECT_EQ(r.status, 2) << c.join(' ').toStdString();
        // rfind with a start of 0 checks that the message begins with the program's prefix; the
        // rest differs by case.
        EXPECT_EQ(r.err.rfind("wendle-cli: ", 0), 0u) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    const CliResult dump = runCli(base() << QStringLiteral("dump"));
    // The count of 4 includes the numberless patch.
    EXPECT_EQ(numbers(dump.out).size(), 4);  // create did not touch the file
}

TEST_F(Cli, CreateForceReplacesTheFile) {
    const CliResult r = runCli(base() << QStringLiteral("create") << QStringLiteral("--force"));
    ASSERT_EQ(r.status, 0) << r.err;
    const CliResult dump = runCli(base() << QStringLiteral("dump"));
    // After the file is replaced, dump prints only the header, so no numbers are found.
    EXPECT_TRUE(numbers(dump.out).isEmpty());
}

namespace {

// A document of RELEASED entries with the given patch numbers, dated 12/03/24.
QString writeDocument(const QString& dir, const std::vector<std::string>& numbers) {
    // The header line carries the date 12/03/24. Each entry is a space, the number padded to seven
    // characters, RELEASED, two more lines and a blank line, all ending in CRLF; "101" becomes "
    // 101    RELEASED". Numbers must be at most seven characters long. The file is always
    // full.out, so a later call replaces the earlier document.
    std::string doc = "FULL 501   12/03/24\r\n";
    for (const std::string& n : numbers) {
        doc += " " + n + std::string(7 - n.size(), ' ') + "RELEASED\r\n";
        doc += "R      ---- ----\r\n";
        doc += "  1  A ---- ----\r\n\r\n";
    }
    const QString path = dir + QStringLiteral("/full.out");
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray::fromStdString(doc));
    return path;
}

}  // namespace

// Before any import, both forms of changes succeed with empty standard output and a hint on
// standard error.
TEST_F(Cli, ImportCountsTheChangesAndChangesShowsThem) {
    // Not an error: there is nothing to show yet, and the user is told so.
    for (const QStringList& args : {QStringList{"changes"}, QStringList{"changes", "--report"}}) {
        const CliResult none = runCli(base() << args);
        EXPECT_EQ(none.status, 0) << args.join(' ').toStdString();
        EXPECT_EQ(none.out, "");
        EXPECT_EQ(none.err, "wendle-cli: no update has been recorded in " +
                                fx.path().toStdString() +
                                " yet; 'wendle-cli import DOCUMENT' makes one\n");
    }

    // 101 stays (its mark changes), 104 is new, 102 and 103 go.
    const QString doc = writeDocument(fx.dir(), {"101", "104"});
    const CliResult r = runCli(base() << QStringLiteral("import") << doc);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "imported 2 patches into FULL OUT, document dated 12/03/24; changes: 1 new, 2 "
              "removed, 0 status changed, 1 recommended changed, 0 replacement changed\n");

    const CliResult tsv = runCli(base() << QStringLiteral("changes"));
    ASSERT_EQ(tsv.status, 0) << tsv.err;
    // The dates row records the document's date. 101 goes from a space to R, which counts as a
    // recommended change. 104 is new with issue 1, class A and mark R. 102 and 103 are removed
    // with their old statuses. The numberless row is counted in none of these.
    EXPECT_EQ(tsv.out,
              "KIND\tPATCH NUMBER\tISSUE\tCLASS\tOLD VALUE\tNEW VALUE\tDESCRIPTION\tRECOMMENDED\n"
              "dates\t\\N\t\\N\t\\N\t\\N\t12/03/24\t\\N\t\\N\n"
              "recommended\t101\t1\tA\tnot recommended\trecommended\t\\N\tR\n"
              "new\t104\t1\tA\t\\N\tRELEASED\t\\N\tR\n"
              "removed\t102\t1\tA\tW/D\t\\N\tLamp\t \n"
              "removed\t103\t1\tA\tSTALLED\t\\N\tQueue\tR\n");

    const CliResult report =
        runCli(base() << QStringLiteral("changes") << QStringLiteral("--report"));
    ASSERT_EQ(report.status, 0) << report.err;
    fx.db();
    // The --report text must equal changeReport applied to the change set that the import stored
    // in the database.
    const auto stored = update::loadChangeSet(fx.db().db());
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(QString::fromStdString(report.out), update::changeReport(*stored));
    fx.close();
}

// Past the 100,000th line the document goes on being read: no warning, every patch imported.
TEST_F(Cli, ImportReadsTheWholeDocument) {
    const QString doc = writeDocument(fx.dir(), {"101"});
    {
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::Append));
        for (int i = 0; i < 120000; ++i) {
            f.write("no entry\r\n");
        }
        f.write(" 105    RELEASED\r\nR      ---- ----\r\n  1  A ---- ----\r\n\r\n");
    }
    const CliResult r = runCli(base() << QStringLiteral("import") << doc);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("imported 2 patches into FULL OUT", 0), 0u) << r.out;
    const CliResult dump = runCli(base() << QStringLiteral("dump"));
    // The numberless row is still there after the import, as in every import test.
    EXPECT_EQ(numbers(dump.out), (QStringList{"\\N", "101", "105"}));
}

TEST_F(Cli, DocumentWithoutEntriesIsRefusedWithStatusTwo) {
    const QString empty = fx.dir() + QStringLiteral("/empty.out");
    // Opening for writing creates the file with no bytes in it.
    QFile(empty).open(QIODevice::WriteOnly);
    // Both the empty device and the empty file are refused, for the current table and with --old.
    for (const QString& doc : {QStringLiteral("/dev/null"), empty}) {
        for (const QStringList& args :
             {QStringList{"import", doc}, QStringList{"import", "--old", doc}}) {
            const CliResult r = runCli(base() << args);
            EXPECT_EQ(r.status, 2) << args.join(' ').toStdString();
            EXPECT_TRUE(r.out.empty());
            EXPECT_NE(r.err.find("wendle-cli: "), std::string::npos);
        }
    }
    const CliResult r = runCli(base() << QStringLiteral("import") << empty);
    EXPECT_EQ(r.err,
              "wendle-cli: The document holds no patch entries; nothing was imported. (the table "
              "is unchanged)\n");
    const CliResult dump = runCli(base() << QStringLiteral("dump"));
    // The refused imports left all four rows in place.
    EXPECT_EQ(numbers(dump.out), (QStringList{"\\N", "101", "102", "103"}));
}

// On a fresh machine there is no database: import --create makes it with the document in it,
// all or nothing, and without --create the message says how to make one.
TEST_F(Cli, ImportCreateMakesTheDatabaseWithTheDocumentInIt) {
    // The folder "fresh" does not exist yet, so a run that creates the database must also create
    // that folder.
    const QString db = fx.dir() + QStringLiteral("/fresh/full.db");
    const QStringList on = {QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"), db};
    const QString doc = writeDocument(fx.dir(), {"101", "104"});
    const QString empty = fx.dir() + QStringLiteral("/empty.out");
    ASSERT_TRUE(QFile(empty).open(QIODevice::WriteOnly));

    const CliResult missing = runCli(QStringList(on) << QStringLiteral("import") << doc);
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.err, "wendle-cli: ERROR #14: Could not find file '" + db.toStdString() +
                               "'. 'wendle-cli create' makes an empty one ('create --sample' one "
                               "with demo data); 'wendle-cli import --create DOCUMENT' makes one "
                               "from a patch document.\n");

    const CliResult refused =
        runCli(QStringList(on) << QStringLiteral("import") << QStringLiteral("--create") << empty);
    EXPECT_EQ(refused.status, 2);
    EXPECT_FALSE(QFileInfo::exists(db));
    // A refused import --create must leave no file behind in the folder, hidden files included.
    EXPECT_EQ(QDir(fx.dir() + QStringLiteral("/fresh")).entryList(QDir::Files | QDir::Hidden),
              QStringList());

    const CliResult made =
        runCli(QStringList(on) << QStringLiteral("import") << QStringLiteral("--create") << doc);
    ASSERT_EQ(made.status, 0) << made.err;
    // The new database holds exactly the document's entries, and apart from the \N in the
    // header-row check it has no other patches.
    EXPECT_EQ(numbers(runCli(QStringList(on) << QStringLiteral("dump")).out),
              (QStringList{"\\N", "101", "104"}));
    // With a database there, --create changes nothing about the import.
    const CliResult again =
        runCli(QStringList(on) << QStringLiteral("import") << QStringLiteral("--create") << doc);
    // A second import into the now-existing database succeeds with --create still given.
    EXPECT_EQ(again.status, 0) << again.err;
}

// The document is read while the database opens; when both fail, the document is named, as
// when it was read first, and each alone is reported as itself.
TEST_F(Cli, ImportNamesTheDocumentBeforeTheDatabase) {
    const QString missingDoc = fx.dir() + QStringLiteral("/no such.out");
    const QString missingDb = fx.dir() + QStringLiteral("/no such.db");
    const QString doc = writeDocument(fx.dir(), {"101"});
    struct Case {
        QString db;
        QString document;
        std::string named;
    };
    // The cases are both missing, only the document missing, and only the database missing; the
    // substring checked is the file that must be named.
    for (const Case& c :
         {Case{missingDb, missingDoc, "no such.out"}, Case{fx.path(), missingDoc, "no such.out"},
          Case{missingDb, doc, "no such.db"}}) {
        const CliResult r =
            runCli({QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"), c.db,
                    QStringLiteral("import"), c.document});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    // None of the failed imports touched the fixture database, which still holds four rows.
    EXPECT_EQ(numbers(runCli(base() << QStringLiteral("dump")).out).size(), 4);
}

// A crash must not leave the password and decrypted rows in a core file: the running program
// has no core size and is not dumpable (its /proc entries then belong to root).
TEST_F(Cli, TheProgramRunsWithoutCoreDumps) {
    // Builds that keep core dumps would fail both checks below, so the test is skipped there.
    if (!coreDumpsSwitchedOffInThisBuild()) {
        GTEST_SKIP() << "debug and sanitizer builds keep their core dumps";
    }
    QProcess cli;
    auto env = QProcessEnvironment::systemEnvironment();
    // The fixture password is placed in WENDLE_DB_PASSWORD in the child's environment.
    env.insert(QStringLiteral("WENDLE_DB_PASSWORD"), FixtureDb::kPassword);
    cli.setProcessEnvironment(env);
    // It waits for the listing on its standard input meanwhile.
    cli.start(QStringLiteral(WENDLE_CLI_PATH), base() << QStringLiteral("check") << "-");
    ASSERT_TRUE(cli.waitForStarted());
    const QString proc = QStringLiteral("/proc/%1/").arg(cli.processId());
    QByteArray coreLimit;
    // The program may lower its limit only after it has started, so the limits file is read again
    // every 20 ms for up to 20 seconds until the core limit shows 0 0.
    for (QDeadlineTimer deadline(20000); !deadline.hasExpired(); QThread::msleep(20)) {
        QFile limits(proc + QStringLiteral("limits"));
        ASSERT_TRUE(limits.open(QIODevice::ReadOnly));
        for (const QByteArray& line : limits.readAll().split('\n')) {
            if (line.startsWith("Max core file size")) {
                // Skipping the 26-character name column leaves the soft limit, hard limit and
                // unit, which simplified() joins with single spaces, as in "0 0 bytes".
                coreLimit = line.mid(26).simplified();
            }
        }
        if (coreLimit.startsWith("0 0")) {
            break;
        }
    }
    EXPECT_EQ(coreLimit, QByteArray("0 0 bytes"));
    // For a test running as root its own child's entries belong to root anyway, so the owner check
    // is only meaningful for other users.
    if (::geteuid() != 0) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(proc + QStringLiteral("status")).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, 0u);
    }
    // Closing standard input ends the listing that check is waiting for, so the program can
    // finish.
    cli.closeWriteChannel();
    ASSERT_TRUE(cli.waitForFinished(20000));
}
