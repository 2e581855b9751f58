/*
 * Runs the command-line list and check commands against a fixture database and compares the exact
 * bytes of standard output, the error text and the exit status. The fixture holds a summary row,
 * patch 101 in two rows, a withdrawn 102, recommended 103 and 104 for level 6.3, two old rows for
 * 101 and 120 bulk LCR patches. Exit status is 0 for a clean result, 1 when a check finds
 * something and 2 for errors. Further tests cover where output goes, reading long or endless input
 * piece by piece, and refusing inputs that are not regular files.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <sstream>

#include "CliCommand.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "support/CheckReport.h"
#include "support/CliRun.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

class ListCheckCli : public ::testing::Test {
protected:
    void SetUp() override {
        {
            // One transaction covers every insert, and it must be committed before fx.close()
            // below.
            Transaction tx(fx.db().db());
            fx.addPatch({{field::Description, "Summary"}, {field::Application, "Summary"}});
            fx.addPatch(patchRow("101", "Routing fault", {{field::Application, "DPNSS"}}));
            // A second row for 101 at issue 2. List output shows 101 once because the repeat is
            // dropped, and check treats issue 2 as current, so a listing at issue 1 needs an
            // update.
            fx.addPatch(patchRow("101", "Routing fault", {{field::Issue, "2"}}));
            fx.addPatch(patchRow("102", "Lamp\r\nstays lit",
                                 {{field::Status, "W/D"}, {field::Replacement, "103"}}));
            // The field named "6 3" marked "Y", together with Recommended "R", is what --level 6.3
            // selects, so 103 and 104 form the recommended set for that level.
            fx.addPatch(patchRow("103", "Queue", {{field::Recommended, "R"}, {"6 3", "Y"}}));
            fx.addPatch(patchRow("104", "Console", {{field::Recommended, "R"}, {"6 3", "Y"}}));
            for (int i = 0; i < 2; ++i) {
                fx.add(table::OldFullOut, {{field::PatchNumber, "101"},
                                           {field::Issue, "1"},
                                           {field::Description, "Old"}});
            }
            // 120 rows exceed the list limit of 100; the bulk case below uses them.
            for (int i = 0; i < 120; ++i) {
                fx.addPatch(
                    patchRow(QString::number(5000 + i), "Bulk", {{field::Application, "LCR"}}));
            }
            tx.commit();
        }
        // The transaction has ended before the handle closes.
        fx.close();
    }
    CliBytes run(const QStringList& args) { return runCliOn(fx, args); }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = fx.dir() + QLatin1Char('/') + name;
        writeFileBytes(path, bytes);
        return path;
    }
    // The fixed header that each check report below starts with.
    QByteArray header() const { return checkReportHeader(fixedpath::Report); }
    FixtureDb fx;
};

TEST_F(ListCheckCli, ListWritesTheSaveItemsBytes) {
    struct Case {
        QStringList args;
        QByteArray bytes;
    };
    // --text matches descriptions, and with two --status options a row of either status passes.
    // The status format puts the two-line description on two lines and ends with an empty line.
    const std::vector<Case> cases = {
        {{"--format", "patches", "--text", "fault"}, "101\r\n"},  // the repeat adds nothing
        {{"--format", "patches", "--status", "W/D", "--status", "RELEASED", "--text", "t"},
         "101\r\n102\r\n"},
        {{"--format", "lpat", "--level", "6.3"}, "LPAT 103\r\nLPAT 104\r\n"},
        {{"--format", "status", "--status", "W/D"}, "102  W/D         Lamp\r\nstays lit\r\n\r\n"},
    };
    for (const Case& c : cases) {
        const CliBytes r = run(QStringList{"list"} << c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.bytes) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, "");
    }
    // The old list keeps repeats.
    EXPECT_EQ(run({"list", "--format", "lpat", "--old"}).out,
              QByteArray("LPAT 101\r\nLPAT 101\r\n"));

    // With --output, the list goes to the file and stdout stays empty. The limit note goes to
    // stderr, the status is still 0, and the file holds exactly 100 lines.
    const QString output = fx.dir() + QStringLiteral("/bulk.txt");
    const CliBytes bulk =
        run({"list", "--format", "patches", "--application", "LCR", "--output", output});
    EXPECT_EQ(bulk.status, 0);
    EXPECT_EQ(bulk.err, "wendle-cli: Number of patches limited to 100.\n");
    EXPECT_TRUE(bulk.out.isEmpty());
    EXPECT_EQ(readFileBytes(output).count("\r\n"), 100);
}

TEST_F(ListCheckCli, ListOfAnEmptyResultWritesNothing) {
    const QString output = fx.dir() + QStringLiteral("/none.txt");
    // An empty result is an error with status 2, and the output file is never created.
    const CliBytes r =
        run({"list", "--format", "patches", "--text", "no such text", "--output", output});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "wendle-cli: ERROR #3021: No current record.\n");
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_EQ(run({"list", "--format", "status", "--old"}).status, 2);
    EXPECT_EQ(run({"list", "--format", "csv"}).status, 2);
}

TEST_F(ListCheckCli, CheckReportAndExitStatus) {
    // The listing gives patch 101 at issue 2, matching the database, so it reports OK; the same
    // line at issue 1 reports an update.
    const QString clean = file("clean.lis", "00101  2 A  x\r\n");
    const QString update = file("update.lis", "LPAT\r\nHEAD\r\n\r\n\r\n00101  1 A  x\r\n");
    CliBytes r = run({"check", clean});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, header() + "101 2 A OK\r\n");
    // The listing lines after an LPAT line are copied into the report ahead of the findings; the
    // LPAT line itself is not.
    r = run({"check", update});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out,
              header() + "HEAD\r\n\r\n\r\n00101  1 A  x\r\n101 2 A Update to this issue.\r\n");

    const QString output = fx.dir() + QStringLiteral("/report.txt");
    // The file written with --output holds the same bytes the report gave on stdout.
    EXPECT_EQ(run({"check", update, "--output", output}).status, 1);
    EXPECT_EQ(readFileBytes(output), r.out);

    // Each case fails with status 2 and a message that starts with the program name: no listing, a
    // missing file, two listings without --summary, and an unknown level.
    const std::vector<QStringList> errors = {
        {"check"},
        {"check", fx.dir() + QStringLiteral("/absent.lis")},
        {"check", clean, update},  // several reports need --summary
        {"check", clean, "--level", "9.9"},
    };
    for (const QStringList& e : errors) {
        const CliBytes bad = run(e);
        EXPECT_EQ(bad.status, 2) << e.join(' ').toStdString();
        EXPECT_EQ(bad.err.rfind("wendle-cli: ", 0), 0u) << bad.err;
    }
}

// "-" is standard output, as for every other program; a file of that name is "./-".
TEST_F(ListCheckCli, OutputDashIsStandardOutput) {
    const QString clean = file("clean.lis", "00101  2 A  x\r\n");
    const QString was = QDir::currentPath();
    // Working inside the fixture directory makes any file named "-" land where the test looks for
    // it.
    ASSERT_TRUE(QDir::setCurrent(fx.dir()));
    struct Case {
        QStringList args;
        QByteArray out;
    };
    const std::vector<Case> cases = {
        {{"list", "--format", "patches", "--text", "fault", "--output", "-"}, "101\r\n"},
        {{"check", clean, "--output", "-"}, header() + "101 2 A OK\r\n"},
        {{"check", "--summary", clean, "--output=-"},
         "listing\tpatch lines\tOK\tupdate\twithdrawn\thigher issue\n" + clean.toUtf8() +
             "\t1\t1\t0\t0\t0\n"},
    };
    for (const Case& c : cases) {
        const CliBytes r = run(c.args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.args.join(' ').toStdString();
        EXPECT_FALSE(QFile::exists(fx.dir() + QStringLiteral("/-")));
    }
    // "./-" names a file, so stdout stays empty and the list goes into that file.
    const CliBytes named =
        run({"list", "--format", "patches", "--text", "fault", "--output", "./-"});
    EXPECT_EQ(named.status, 0) << named.err;
    EXPECT_TRUE(named.out.isEmpty());
    EXPECT_EQ(readFileBytes(fx.dir() + QStringLiteral("/-")), QByteArray("101\r\n"));
    ASSERT_TRUE(QDir::setCurrent(was));
}

TEST_F(ListCheckCli, SummaryOverSeveralListings) {
    const QString a = file("a.lis", "00101  2 A  x\r\n00103  1 A  x\r\n");
    const QString b = file("b.lis", "00102  1 A  x\r\n00101  1 A  x\r\nnot a patch line\r\n");
    const QString c = file("c.lis", "nothing\r\n");
    // Each listing gets a row with these columns: patch lines, OK, update, withdrawn and higher
    // issue. In b, 102 is withdrawn and 101 at issue 1 needs an update, while "not a patch line"
    // is not counted. Any finding gives status 1; a and c alone give 0.
    CliBytes r = run({"check", "--summary", a, b, c});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(QString::fromUtf8(r.out),
              QStringLiteral("listing\tpatch lines\tOK\tupdate\twithdrawn\thigher issue\n") + a +
                  "\t2\t2\t0\t0\t0\n" + b + "\t2\t0\t1\t1\t0\n" + c + "\t0\t0\t0\t0\t0\n");
    EXPECT_EQ(run({"check", "--summary", a, c}).status, 0);

    // A listing that cannot be read costs its line and the exit status, not the others'.
    r = run({"check", "--summary", a, fx.dir() + QStringLiteral("/absent.lis"), c});
    // The missing file gives status 2 and an error line, but the header and the rows for a and c
    // are still written: three lines in all.
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(QString::fromUtf8(r.out).count(QLatin1Char('\n')), 3);
    EXPECT_NE(r.err.find("wendle-cli: Cannot read '" + fx.dir().toStdString() +
                         "/absent.lis': File not found\n"),
              std::string::npos)
        << r.err;

    // --level adds a column that counts recommended patches missing from the listing. a holds 103
    // but not 104, so the count is 1.
    r = run({"check", "--summary", "--level", "6.3", a});
    EXPECT_TRUE(r.out.endsWith("\thigher issue\tmissing recommended\n" + a.toUtf8() +
                               "\t2\t2\t0\t0\t0\t1\n"));
}

// An input that could never end is refused before anything is written; a listing of any size
// or line length is read a piece at a time, the report written as it comes.
TEST_F(ListCheckCli, ListingsThatMayNeverEndAreRefusedAndLongOnesStreamed) {
    const QString fifo = fx.dir() + QStringLiteral("/switch.fifo");
    // Both the FIFO and /dev/zero must be refused by their file kind, with nothing written to
    // stdout, both with and without --summary.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const auto& [input, kind] :
         {std::pair{QStringLiteral("/dev/zero"), "a device"}, std::pair{fifo, "a FIFO"}}) {
        const std::string refused = "wendle-cli: Cannot read '" + input.toStdString() +
                                    "': Not a regular file (" + kind + ")\n";
        CliBytes r = run({"check", input});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, refused);
        EXPECT_TRUE(r.out.isEmpty());
        r = run({"check", "--summary", input});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, refused);
    }

    const QByteArray longLine(3 << 20, 'z');
    const QString listing =
        file("long.lis", longLine + "\r\nLPAT\r\n" + longLine + "\r\n\r\n\r\n00101  1 A  x\r\n");
    const CliBytes r = run({"check", listing});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_EQ(r.out, header() + longLine +
                         "\r\n\r\n\r\n00101  1 A  x\r\n101 2 A Update to this issue.\r\n");
}

// Standard input that never ends (a pipe from a device, a capture left running): the check
// reads it a piece at a time and stops at 1 GiB with a message.
TEST_F(ListCheckCli, StandardInputStopsAtItsStatedLimit) {
    // A stream buffer that never runs dry: each underflow resets the get area to the same 64 KiB
    // of 'z', so reading never ends.
    class Endless : public std::streambuf {
    public:
        Endless() : m_piece(size_t(1) << 16, 'z') {
            setg(m_piece.data(), m_piece.data(), m_piece.data() + m_piece.size());
        }

    protected:
        int_type underflow() override {
            setg(m_piece.data(), m_piece.data(), m_piece.data() + m_piece.size());
            return traits_type::to_int_type(m_piece.front());
        }

    private:
        std::string m_piece;
    } endless;
    std::istream in(&endless);
    std::ostringstream out;
    std::ostringstream err;
    // "-" as the listing makes check read the given istream, with the string streams standing in
    // for stdout and stderr.
    const int status =
        cli::run(QStringList{QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"),
                             fx.path(), QStringLiteral("check"), QStringLiteral("-")},
                 in, out, err, false);
    EXPECT_EQ(status, 2);
    EXPECT_EQ(err.str(),
              "wendle-cli: standard input gave more than 1 GiB, far more than a switch listing; "
              "the check stopped there\n");
    EXPECT_EQ(QByteArray::fromStdString(out.str()), header());  // the one line held no finding

    // The same command with a finite stream finishes normally: issue 1 against the database's
    // issue 2 gives the update finding and status 1.
    std::istringstream listing("00101  1 A  x\r\n");
    std::ostringstream report;
    EXPECT_EQ(cli::run(QStringList{QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"),
                                   fx.path(), QStringLiteral("check"), QStringLiteral("-")},
                       listing, report, err, false),
              1);
    EXPECT_EQ(QByteArray::fromStdString(report.str()),
              header() + "101 2 A Update to this issue.\r\n");
}

TEST_F(ListCheckCli, LevelListsTheRecommendedPatchesTheSwitchLacks) {
    const QString listing = file("s.lis", "00103  1 A  fitted\r\n");
    // Missing recommended patches do not change the exit status. 104 is listed after a blank line
    // as a report line with its description, yet the status is 0.
    const CliBytes r = run({"check", listing, "--level", "6.3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, header() +
                         "103 1 A OK\r\n\r\n"
                         "Recommended released patches for software level 6.3 that this "
                         "listing does not hold:\r\n104 1 A Console\r\n");
    // Without --level the report is the window's.
    EXPECT_EQ(run({"check", listing}).out, header() + "103 1 A OK\r\n");
}

}  // namespace
