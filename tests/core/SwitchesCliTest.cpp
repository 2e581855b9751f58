/*
 * Runs the command-line program's "switches" command against a fixture database and a folder of
 * switch listings, and checks its TSV output, its exit status and its error text. SetUp fills the
 * table, closes the database and writes the listing folder that each test reads. run hands
 * arguments to runCliOn for that fixture, and only builds a second folder holding copies of chosen
 * listings. tsv builds the expected output as the column titles' line followed by one line per
 * row. Exit status 0 means no switch needs attention, 1 means at least one does, and 2 means an
 * error.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QSettings>
#include <sstream>

#include "CliCommand.h"
#include "Tsv.h"
#include "lists/PatchListCheck.h"
#include "lists/TableLookup.h"
#include "platform/FileName.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "support/CliRun.h"
#include "support/FixtureDb.h"
#include "support/ScratchHome.h"
#include "support/SwitchFolder.h"
#include "switches/SwitchColumns.h"
#include "switches/SwitchRegister.h"

using namespace wendle;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

class SwitchesCli : public ::testing::Test {
protected:
    void SetUp() override {
        switchfolder::fillTable(fx);
        fx.close();
        // The folder the tests name to the command; FolderDefaultsToTheSetting shows it is also
        // where the default setting points.
        folder = fx.dir() + QStringLiteral("/switches");
        switchfolder::writeFolder(folder);
    }
    CliBytes run(const QStringList& args) { return runCliOn(fx, args); }
    // The table of a folder holding only these listings of the fixture.
    QString only(const QStringList& files) {
        // Always the same path under the fixture's directory, so a second call adds to the
        // listings already there; ExitStatusSaysWhetherASwitchNeedsAttention removes it after each
        // case for that reason.
        const QString dir = fx.dir() + QStringLiteral("/only");
        QDir().mkpath(dir);
        for (const QString& f : files) {
            // The copy gets the fixture listing's bytes as they were read, so a listing in the new
            // folder checks as its original does.
            switchfolder::writeListing(dir, f, readFileBytes(folder + QLatin1Char('/') + f));
        }
        return dir;
    }
    FixtureDb fx;
    QString folder;
};

// Expected standard output: the header line from switches::columnTitles, then each row in the
// order given, each put through cli::tsvLine.
QByteArray tsv(const std::vector<QStringList>& rows) {
    QString text = cli::tsvLine(switches::columnTitles());
    for (const QStringList& row : rows) {
        text += cli::tsvLine(row);
    }
    return text.toUtf8();
}

TEST_F(SwitchesCli, PrintsTheWindowsTableAsTsv) {
    const CliBytes r = run({QStringLiteral("switches"), folder});
    // The table is printed in full even though one listing fails, so the full output and the
    // failing status come from the same run.
    EXPECT_EQ(r.out, tsv(switchfolder::expectedRows()));
    // The listing that cannot be read fails the run, named on standard error.
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("wendle-cli: Cannot read '"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("echo.txt': File not found"), std::string::npos) << r.err;
}

TEST_F(SwitchesCli, ExitStatusSaysWhetherASwitchNeedsAttention) {
    struct Case {
        QStringList files;
        int status;
    };
    // Each set of listings maps to the status it must give. alpha alone, or alpha with foxtrot,
    // gives 0. Adding delta, or taking bravo.lst or charlie alone, gives 1. An empty folder gives
    // 0, since no switch in it needs attention.
    for (const Case& c : std::vector<Case>{
             {{"alpha.txt"}, 0},
             {{"alpha.txt", "foxtrot.txt"}, 0},
             {{"alpha.txt", "delta.txt"}, 1},
             {{"bravo.lst"}, 1},
             {{"charlie.txt"}, 1},
             {{}, 0},
         }) {
        const QString dir = only(c.files);
        EXPECT_EQ(run({QStringLiteral("switches"), dir}).status, c.status)
            << c.files.join(QLatin1Char(' ')).toStdString();
        // Cleared so that the next case's only starts from an empty folder rather than adding to
        // this one's listings.
        QDir(dir).removeRecursively();
    }
}

TEST_F(SwitchesCli, FolderDefaultsToTheSetting) {
    // By default "switches" beside the database: the fixture's folder.
    EXPECT_EQ(run({QStringLiteral("switches")}).out, tsv(switchfolder::expectedRows()));
    {
        // Scoped so the QSettings object is destroyed, and its value written to the ini file,
        // before the next run reads it.
        QSettings ini(fx.iniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("SwitchListingsFolder"), only({QStringLiteral("alpha.txt")}));
    }
    const CliBytes r = run({QStringLiteral("switches")});
    EXPECT_EQ(r.status, 0);
    // With only alpha.txt in the named folder, the table is the last of the expected rows and
    // nothing needs attention.
    EXPECT_EQ(r.out, tsv({switchfolder::expectedRows().back()}));
}

TEST_F(SwitchesCli, ReportOfOneSwitch) {
    ScratchHome home;
    const QString listing = folder + QStringLiteral("/charlie.txt");
    // The report finds the listing by its switch name with or without the .txt ending; both
    // spellings must give the same text.
    for (const QString& name : {QStringLiteral("charlie"), QStringLiteral("charlie.txt")}) {
        const CliBytes r =
            run({QStringLiteral("switches"), folder, QStringLiteral("--report"), name});
        EXPECT_EQ(r.status, 1);
        // The single check of the same listing gives the reference text that the report is
        // compared against.
        const CliBytes single = run({QStringLiteral("check"), listing});
        // The check's text, but the third line names the listing, not the report file.
        QList<QByteArray> lines = single.out.split('\n');
        ASSERT_GT(lines.size(), 3);
        // Lines end in a carriage return and a line feed, so splitting on the line feed leaves the
        // carriage return at the end of each line.
        EXPECT_EQ(lines[2],
                  "This is the status of the patches.  This list is in "
                  "\"c:\\patchlst.txt\"\r");
        lines[2] =
            "This is the status of the patches.  This list is in \"" + listing.toUtf8() + "\"\r";
        EXPECT_EQ(r.out, lines.join('\n'));
    }
    // Also the --report=NAME form; alpha needs no attention, so the status is 0.
    EXPECT_EQ(run({QStringLiteral("switches"), folder, QStringLiteral("--report=alpha")}).status,
              0);
    // A patch not in the table needs attention, in the report as in the table.
    const QString dir = only({});
    // kilo.txt lists patch 555, which the fixture table does not hold.
    switchfolder::writeListing(dir, QStringLiteral("kilo.txt"),
                               switchfolder::patchLine("  555", "01"));
    EXPECT_EQ(run({QStringLiteral("switches"), dir}).status, 1);
    EXPECT_EQ(run({QStringLiteral("switches"), dir, QStringLiteral("--report=kilo")}).status, 1);
    // The fixed report file is the single check's alone.
    EXPECT_FALSE(QFile::exists(mapFixedPath(fixedpath::Report)));
}

TEST_F(SwitchesCli, Errors) {
    struct Case {
        QStringList args;
        std::string err;
    };
    const QString missing = fx.dir() + QStringLiteral("/none");
    // Every case must fail with status 2 and print nothing on standard output. An empty expected
    // message means only those two are checked, as for the unknown option.
    for (const Case& c : std::vector<Case>{
             {{"switches", folder, folder}, "wendle-cli: switches takes one folder at most\n"},
             {{"switches", missing},
              "wendle-cli: The folder of switch listings '" + missing.toStdString() +
                  "' does not exist\n"},
             {{"switches", folder, "--report", "zulu"},
              "wendle-cli: no switch listing is named 'zulu'\n"},
             // A file without a patch line is not in the table.
             {{"switches", folder, "--report", "foxtrot"},
              "wendle-cli: no switch listing is named 'foxtrot'\n"},
             {{"switches", folder, "--report", ".hidden"},
              "wendle-cli: no switch listing is named '.hidden'\n"},
             {{"switches", folder, "--report", "echo"},
              "wendle-cli: Cannot read '" + folder.toStdString() + "/echo.txt': File not found\n"},
             {{"switches", folder, "--report="},
              "wendle-cli: --report needs the name of a switch\n"},

             {{"switches", "--level", "6.3"}, ""},
         }) {
        const CliBytes r = run(c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
    }
    // No folder given, and the setting's is not there: say how to name one.
    QSettings(fx.iniPath(), QSettings::IniFormat)
        .setValue(QStringLiteral("SwitchListingsFolder"), missing);
    // The setting was written by a temporary QSettings that is destroyed at the end of its
    // statement, so this run sees it.
    const CliBytes r = run({QStringLiteral("switches")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "wendle-cli: The folder of switch listings '" + missing.toStdString() +
                         "' does not exist. Give the folder (wendle-cli switches FOLDER) or set "
                         "SwitchListingsFolder in the settings.\n");
}

// TSV is for programs: a name is written as it is, what a spreadsheet would run included.
TEST_F(SwitchesCli, TsvKeepsNamesAsTheyAre) {
    const QString dir = fx.dir() + QStringLiteral("/names");
    QDir().mkpath(dir);
    // The listings are written in this order but come out sorted by the bytes of their names: '+',
    // '-', '=' and '@' rise in that order, so "+1" comes first and "@SUM(A1)" last.
    for (const char* name : {"=1+1", "+1", "-2+3", "@SUM(A1)", "=cmd|'x'!A0"}) {
        switchfolder::writeListing(dir, QLatin1String(name) + QStringLiteral(".txt"),
                                   switchfolder::patchLine("  104", "01"));
    }
    const CliBytes r = run({QStringLiteral("switches"), dir});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(tsvColumn(r.out.toStdString(), QStringLiteral("Switch")),
              (QStringList{"+1", "-2+3", "=1+1", "=cmd|'x'!A0", "@SUM(A1)"}));
}

// A file named in Latin-1 on a UTF-8 system is listed and checked, given by the shell's
// bytes to the real program.
TEST_F(SwitchesCli, NamesThatAreNotUtf8ReachTheProgramAsBytes) {
    const QString dir = fx.dir() + QStringLiteral("/latin1");
    QDir().mkpath(dir);
    switchfolder::writeListing(dir, decodeFileName("Z\xfcrich.txt"),
                               switchfolder::patchLine("  102", "03"));
    switchfolder::writeListing(dir, QStringLiteral("alpha.txt"),
                               switchfolder::patchLine("  104", "01"));
    // Runs the program through /bin/sh so the names reach it as the shell's bytes. Here $0 is the
    // program, $1 the ini, $2 the database and $3 the folder, and exec makes the shell's exit code
    // the program's.
    const auto shell = [&](const QString& command) {
        QProcess sh;
        sh.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"),
                  QStringLiteral("exec \"$0\" --config \"$1\" --db \"$2\" ") + command,
                  QStringLiteral(WENDLE_CLI_PATH), fx.iniPath(), fx.path(), dir});
        EXPECT_TRUE(sh.waitForFinished(20000));
        return std::tuple(sh.exitCode(), sh.readAllStandardOutput(), sh.readAllStandardError());
    };
    {
        const auto [status, out, err] = shell(QStringLiteral("switches \"$3\""));
        EXPECT_EQ(status, 1) << err.toStdString();
        // The name that is not UTF-8 appears with its byte written as a backslash escape. It sorts
        // before "alpha" because an upper-case letter's byte is lower.
        EXPECT_EQ(tsvColumn(out.toStdString(), QStringLiteral("Switch")),
                  (QStringList{"Z\\xfcrich", "alpha"}));
    }
    {
        // The shell's glob passes both files; the withdrawn column gives 1 for the listing with
        // patch 102 at 03 and 0 for alpha.
        const auto [status, out, err] = shell(QStringLiteral("check --summary \"$3\"/*"));
        EXPECT_EQ(status, 1) << err.toStdString();
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        EXPECT_EQ(tsvColumn(out.toStdString(), QStringLiteral("withdrawn")),
                  (QStringList{"1", "0"}));
        EXPECT_TRUE(out.contains("/Z\\xfcrich.txt\t")) << out.toStdString();
    }
    {
        const auto [status, out, err] =
            shell(QStringLiteral("switches \"$3\" --report \"$(printf 'Z\\374rich')\""));
        EXPECT_EQ(status, 1) << err.toStdString();
        EXPECT_TRUE(out.contains("102 3 A W/D")) << out.toStdString();
    }
}

}  // namespace
