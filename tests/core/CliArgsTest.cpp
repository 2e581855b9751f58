// How wendle-cli takes its arguments: GNU option forms, help where users look for it, and
// messages that say what is wrong.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <sstream>

#include "CliCommand.h"
#include "database/SoftwareLevel.h"
#include "platform/TextFile.h"
#include "support/CliRun.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

// Runs the command line with the given standard input, in the fixture's folder so that an
// operand such as "-x.txt" names a file there.
struct InFolder {
    // Saves the working folder before switching and restores it on destruction, so a run cannot
    // leave later tests in the fixture folder.
    explicit InFolder(const QString& dir) : m_old(QDir::currentPath()) { QDir::setCurrent(dir); }
    ~InFolder() { QDir::setCurrent(m_old); }
    QString m_old;
};

class CliArgs : public ::testing::Test {
protected:
    // Patch 101 has field "6 3" set and 102 has "6 4" set, which the --level tests rely on. The
    // fixture is closed before any run, so each run reaches the database only through --db and its
    // path. The same listing is written under a name beginning with '-' and under a plain name.
    void SetUp() override {
        fx.addPatch(patchRow("101", "Routing fault", {{"6 3", "Y"}}));
        fx.addPatch(patchRow("102", "Lamp", {{"6 4", "Y"}}));
        fx.close();
        writeFileBytes(fx.dir() + QStringLiteral("/-x.txt"), kListing);
        writeFileBytes(fx.dir() + QStringLiteral("/site.txt"), kListing);
    }
    // Prepends --config and --db for the fixture, so test arguments hold only the command and its
    // options, and returns status, standard output and standard error.
    CliResult run(const QStringList& args, const std::string& input = std::string()) {
        const InFolder here(fx.dir());
        std::istringstream in(input);
        std::ostringstream out;
        std::ostringstream err;
        const int status = cli::run(
            QStringList{QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"), fx.path()}
                << args,
            in, out, err, false);
        return {status, out.str(), err.str()};
    }

    // One CRLF-ended listing line, used both as file contents and as standard input.
    static constexpr const char* kListing = "00101  1 A  fitted\r\n";
    FixtureDb fx;
};

}  // namespace

// Plain forms give reference outputs, and every case must match one of them exactly or fail with
// status 2 and the given message.
TEST_F(CliArgs, OptionFormsGiveTheSameAnswerOrSayWhatIsWrong) {
    const std::string allRows = run({"search"}).out;
    const std::string levelRows = run({"search", "--level", "6.3"}).out;
    const std::string report = run({"check", "site.txt"}).out;
    // Level 6.3 keeps 101 and drops 102.
    ASSERT_NE(levelRows.find("\n101\t"), std::string::npos);
    ASSERT_EQ(levelRows.find("\n102\t"), std::string::npos);
    ASSERT_FALSE(report.empty());
    // The summary line of the listing, without its name.
    const std::string summary = run({"check", "--summary", "site.txt"}).out;
    // header is the offset just past the first line, and counts runs from the first tab after it
    // to the end: the listing's summary line without its name. A summary of two listings is then
    // the header followed by "-" and "-x.txt", each followed by those counts.
    const size_t header = summary.find('\n') + 1;
    const std::string counts = summary.substr(summary.find('\t', header));
    const std::string searchHelp = run({"help", "search"}).out;
    const std::string unknown = "wendle-cli: unknown option ";

    struct Case {
        QStringList args;
        std::string input;
        int status;
        std::string out;
        std::string err;
    };
    // "--" ends options, so "-x.txt" after it is an operand, and "-" reads standard input. In
    // "--old -h" the -h still asks for help, but in "--text -h" it is the search text, which
    // matches no row, so only the heading line is printed.
    const std::vector<Case> cases = {
        {{"search", "--level=6.3"}, "", 0, levelRows, ""},
        {{"search", "--text=", "--level=6.3"}, "", 0, levelRows, ""},
        {{"check", "--", "-x.txt"}, "", 0, report, ""},
        {{"check", "-"}, kListing, 0, report, ""},
        {{"check", "--summary", "-", "--", "-x.txt"},
         kListing,
         0,
         summary.substr(0, header) + "-" + counts + "-x.txt" + counts,
         ""},
        {{"check", "-x.txt"},
         "",
         2,
         "",
         unknown + "-x.txt (put -- before an operand that begins with -)\n"},
        {{"check", "--summary", "-", "-"},
         kListing,
         2,
         "",
         "wendle-cli: standard input (-) can be read only once\n"},
        {{"search", "--level", "6.3", "--level=6.4"},
         "",
         2,
         "",
         "wendle-cli: --level may be given only once\n"},
        {{"check", "site.txt", "--summary", "--summary"},
         "",
         2,
         "",
         "wendle-cli: --summary may be given only once\n"},
        {{"search", "--status", "RELEASED", "--status=W/D"}, "", 0, allRows, ""},
        {{"search", "--old", "-h"}, "", 0, searchHelp, ""},
        {{"search", "--text", "-h"}, "", 0, allRows.substr(0, allRows.find('\n') + 1), ""},
        {{"search", "--recommended=yes"}, "", 2, "", "wendle-cli: --recommended takes no value\n"},
        {{"search", "--level"}, "", 2, "", "wendle-cli: --level needs a value\n"},
        {{"search", "--bogus"}, "", 2, "", unknown + "--bogus\n"},
        {{"search", "--bogus=1"}, "", 2, "", unknown + "--bogus\n"},
        {{"search", "--", "--old"}, "", 2, "", "wendle-cli: search takes no operands\n"},
        {{"--db", fx.path(), "dump"}, "", 2, "", "wendle-cli: --db may be given only once\n"},
    };
    // The global options take the same forms.
    const CliResult global =
        runCli({"--config=" + fx.iniPath(), "--db=" + fx.path(), "search", "--level", "6.3"});
    // The global options accept the "=" form too.
    EXPECT_EQ(global.status, 0) << global.err;
    EXPECT_EQ(global.out, levelRows);

    for (const Case& c : cases) {
        const CliResult r = run(c.args, c.input);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
        // Output is compared whenever output is expected or the run should fail, and a failure
        // must print nothing there.
        if (!c.out.empty() || c.status != 0) {
            EXPECT_EQ(r.out, c.out) << what;
        }
        EXPECT_EQ(r.err, c.err) << what;
    }
}

TEST_F(CliArgs, HelpIsWhereUsersLookForIt) {
    // --help, -h and help with no command must all print the same overview.
    const CliResult top = run({"--help"});
    ASSERT_EQ(top.status, 0);
    EXPECT_EQ(top.err, "");
    for (const QStringList& args : {QStringList{"-h"}, QStringList{"help"}}) {
        const CliResult r = run(args);
        EXPECT_EQ(r.status, 0) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, top.out) << args.join(' ').toStdString();
    }
    EXPECT_NE(top.out.find("'man wendle-cli'"), std::string::npos) << top.out;
    for (const auto& command : cli::allCommands()) {
        const QString name = command->name();
        // One line in the overview, "  NAME  what it does".
        EXPECT_NE(top.out.find("\n  " + name.toStdString() + "  "), std::string::npos) << top.out;

        const CliResult help = run({"help", name});
        ASSERT_EQ(help.status, 0) << help.err;
        EXPECT_EQ(help.out, cli::commandHelp(*command).toStdString());
        // rfind with a start of 0 checks that the help begins with the usage line.
        EXPECT_EQ(help.out.rfind("usage: wendle-cli [--db PATH] [--config FILE] " +
                                     command->usage().toStdString() + "\n",
                                 0),
                  0u)
            << help.out;
        for (const QStringList& args : {QStringList{name, "--help"}, QStringList{name, "-h"}}) {
            const CliResult r = run(args);
            EXPECT_EQ(r.status, 0) << args.join(' ').toStdString() << r.err;
            EXPECT_EQ(r.out, help.out) << args.join(' ').toStdString();
        }
        // A line for each option, saying what it does.
        const QStringList lines = QString::fromStdString(help.out).split(QLatin1Char('\n'));
        // Each option's line starts with two spaces, the name and, when it takes a value, the
        // value name, then two spaces, and it ends with the option's help text.
        for (const cli::Option& option : command->options()) {
            const QString start =
                QStringLiteral("  ") + option.name +
                (option.takesValue() ? QLatin1Char(' ') + option.valueName : QString());
            const auto line = std::find_if(lines.begin(), lines.end(), [&](const QString& l) {
                return l.startsWith(start + QStringLiteral("  "));
            });
            ASSERT_NE(line, lines.end()) << name.toStdString() << " " << start.toStdString();
            EXPECT_TRUE(line->endsWith(option.help)) << line->toStdString();
        }
    }
    // An unknown command name is a usage error, with status 2 and nothing on standard output.
    const CliResult unknown = run({"help", "frobnicate"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err,
              "wendle-cli: unknown command frobnicate ('wendle-cli --help' lists them)\n");
    EXPECT_EQ(unknown.out, "");
}

TEST_F(CliArgs, HelpNeedsNoUsableSettingsOrDatabase) {
    std::ostringstream out;
    std::ostringstream err;
    // Neither the settings file nor the database exists, and help must still succeed. This call
    // uses the overload that takes no standard input.
    const int status = cli::run(
        {"--config", fx.dir() + "/absent.ini", "--db", fx.dir() + "/absent.db", "check", "--help"},
        out, err, false);
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(out.str().rfind("usage: wendle-cli", 0), 0u);
}

TEST_F(CliArgs, AValueThatIsNotAChoiceListsTheChoices) {
    // The level choices come from currentLevels, so the expected text follows whatever levels that
    // returns. Search adds All after them and check does not.
    QStringList levels;
    for (const SoftwareLevel& level : currentLevels()) {
        levels << level.captionText();
    }
    struct Case {
        QStringList args;
        QString err;
    };
    const std::vector<Case> cases = {
        {{"search", "--level", "9.9"},
         "no software level 9.9 (the Software Level menu has: " + levels.join(", ") + ", All)"},
        {{"check", "site.txt", "--level", "9.9"},
         "no software level 9.9 (the Software Level menu has: " + levels.join(", ") + ")"},
        {{"search", "--application", "FAX"},
         "no application FAX (the Application menu has: ACD, AC15, KELF, Basic Rate, Console, "
         "Cordless, DASS, WUB, DPNSS, RVQ, K73, OWLA, Pelo, Keysystem, LCR, Q931, TAPI, qel, "
         "All)"},
        {{"search", "--status", "GONE"},
         "no status GONE (the Status menu has: RELEASED, W/D, STALLED, UNTRIED, LIMITED, s/c, "
         "n/i, n/r, OBSOLETE, RESTRCTD, All)"},
    };
    for (const Case& c : cases) {
        const CliResult r = run(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(QString::fromStdString(r.err), "wendle-cli: " + c.err + "\n");
        EXPECT_EQ(r.out, "");
    }
}
