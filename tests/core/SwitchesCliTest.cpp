#include <gtest/gtest.h>

#include <QSettings>
#include <sstream>

#include "CliCommand.h"
#include "Tsv.h"
#include "lists/PatchListCheck.h"
#include "lists/TableLookup.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "support/CliRun.h"
#include "support/FixtureDb.h"
#include "support/ScratchHome.h"
#include "support/SwitchFolder.h"
#include "switches/SwitchRegister.h"

using namespace wendle;
using namespace wendle::test;

namespace {

class SwitchesCli : public ::testing::Test {
protected:
    void SetUp() override {
        switchfolder::fillTable(fx);
        fx.close();
        folder = fx.dir() + QStringLiteral("/switches");
        switchfolder::writeFolder(folder);
    }
    CliBytes run(const QStringList& args) { return runCliOn(fx, args); }
    // The table of a folder holding only these listings of the fixture.
    QString only(const QStringList& files) {
        const QString dir = fx.dir() + QStringLiteral("/only");
        QDir().mkpath(dir);
        for (const QString& f : files) {
            switchfolder::writeListing(dir, f, readFileBytes(folder + QLatin1Char('/') + f));
        }
        return dir;
    }
    FixtureDb fx;
    QString folder;
};

QByteArray tsv(const std::vector<QStringList>& rows) {
    QString text = cli::tsvLine(switches::columnTitles());
    for (const QStringList& row : rows) {
        text += cli::tsvLine(row);
    }
    return text.toUtf8();
}

TEST_F(SwitchesCli, PrintsTheWindowsTableAsTsv) {
    const CliBytes r = run({QStringLiteral("switches"), folder});
    EXPECT_EQ(r.out, tsv(switchfolder::expectedRows(folder)));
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
        QDir(dir).removeRecursively();
    }
}

TEST_F(SwitchesCli, FolderDefaultsToTheSetting) {
    // By default "switches" beside the database: the fixture's folder.
    EXPECT_EQ(run({QStringLiteral("switches")}).out, tsv(switchfolder::expectedRows(folder)));
    {
        QSettings ini(fx.iniPath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("SwitchListingsFolder"), only({QStringLiteral("alpha.txt")}));
    }
    const CliBytes r = run({QStringLiteral("switches")});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, tsv({switchfolder::expectedRows(folder).back()}));
}

TEST_F(SwitchesCli, ReportOfOneSwitch) {
    ScratchHome home;
    for (const QString& name : {QStringLiteral("charlie"), QStringLiteral("charlie.txt")}) {
        const CliBytes r =
            run({QStringLiteral("switches"), folder, QStringLiteral("--report"), name});
        EXPECT_EQ(r.status, 1);
        const CliBytes single =
            run({QStringLiteral("check"), folder + QStringLiteral("/charlie.txt")});
        EXPECT_EQ(r.out, single.out);
    }
    EXPECT_EQ(run({QStringLiteral("switches"), folder, QStringLiteral("--report=alpha")}).status,
              0);
    // The fixed report file is the single check's alone.
    EXPECT_FALSE(QFile::exists(mapFixedPath(fixedpath::Report)));
}

TEST_F(SwitchesCli, Errors) {
    struct Case {
        QStringList args;
        std::string err;
    };
    const QString missing = fx.dir() + QStringLiteral("/none");
    for (const Case& c : std::vector<Case>{
             {{"switches", folder, folder}, "wendle-cli: switches takes one folder at most\n"},
             {{"switches", missing},
              "wendle-cli: The folder of switch listings '" + missing.toStdString() +
                  "' does not exist\n"},
             {{"switches", folder, "--report", "zulu"},
              "wendle-cli: no switch listing is named 'zulu'\n"},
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
    const CliBytes r = run({QStringLiteral("switches")});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "wendle-cli: The folder of switch listings '" + missing.toStdString() +
                         "' does not exist. Give the folder (wendle-cli switches FOLDER) or set "
                         "SwitchListingsFolder in the settings.\n");
}

}  // namespace
