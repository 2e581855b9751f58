// Databases whose tables were altered by hand: a field gone, a table replaced by a view, a
// table gone. Every command that reads such a table fails by name; none answers.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "platform/TextFile.h"
#include "support/AlteredTable.h"
#include "support/CliRun.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::platform;
using namespace wendle::test;

namespace {

// Puts two patches in FULL OUT and one row each in OLD FULL OUT and the firmware table, so every
// command has rows to read before a table is altered.
void fill(FixtureDb& fx) {
    fx.addPatch(patchRow("101", "Routing fault", {{"6 4", "Y"}, {field::Recommended, "R"}}));
    fx.addPatch(patchRow("102", "Lamp", {{field::Status, "W/D"}, {field::Replacement, "103"}}));
    fx.add(table::OldFullOut, {{field::PatchNumber, "101"}, {"3 7 002", "Y"}});
    fx.add(table::Firmware, {{field::Card, "CPU"}, {field::PwaCode, "PWA 1"}});
}

struct Case {
    const char* what;
    std::function<void(Database&)> alter;
    // Besides LISTING, every argument is passed as given.
    QStringList args;  // after the global options; "LISTING" stands for a listing file
    // The expected exit status: 2 means the exact error on standard error and nothing on standard
    // output; any other value means no error text and some output.
    int status;
    QString err;  // "DB" stands for the database file
};

TEST(AlteredSchema, EveryCommandFailsByNameAndGivesNoAnswer) {
    // %1 is filled with the table and %2 with the field for each case.
    const QString noField = QStringLiteral(
        "wendle-cli: ERROR #3265: Item not found in this collection: table '%1' has no field "
        "'%2'.\n");
    const QString view = QStringLiteral(
        "wendle-cli: ERROR #3078: '%1' in 'DB' is a view, not a "
        "table.\n");
    const QString gone = QStringLiteral(
        "wendle-cli: ERROR #3078: Could not find table '%1' in "
        "'DB'.\n");
    // The table names are held as QString so that arg can fill them into the messages.
    const QString fullOut = table::FullOut;
    const QString firmware = table::Firmware;
    const std::vector<Case> cases = {
        {"search by status, STATUS gone",
         dropField(fullOut, field::Status),
         {"search", "--status", "RELEASED"},
         2,
         noField.arg(fullOut, field::Status)},
        {"any search names the status",
         dropField(fullOut, field::Status),
         {"search"},
         2,
         noField.arg(fullOut, field::Status)},
        {"search by level, level gone",
         dropField(fullOut, "6 4"),
         {"search", "--level", "6.4"},
         2,
         noField.arg(fullOut, "6 4")},
        {"search over a view", replaceByView(fullOut), {"search", "--reset"}, 2, view.arg(fullOut)},
        {"search, table gone", dropTable(fullOut), {"search"}, 2, gone.arg(fullOut)},
        {"old search by level, level gone",
         dropField(table::OldFullOut, "3 7 002"),
         {"search", "--old", "--level", "3.7.002"},
         2,
         noField.arg(table::OldFullOut, "3 7 002")},
        {"status list, ISSUE gone",
         dropField(fullOut, field::Issue),
         {"list", "--format", "status"},
         2,
         noField.arg(fullOut, field::Issue)},
        {"status list, chosen level gone",
         dropField(fullOut, "6 4"),
         {"list", "--format", "status", "--level", "6.4"},
         2,
         noField.arg(fullOut, "6 4")},
        {"patch list over a view",
         replaceByView(fullOut),
         {"list", "--format", "patches"},
         2,
         view.arg(fullOut)},
        {"check, PATCH NUMBER gone",
         dropField(fullOut, field::PatchNumber),
         {"check", "LISTING"},
         2,
         noField.arg(fullOut, field::PatchNumber)},
        {"check, Replacement gone",
         dropField(fullOut, field::Replacement),
         {"check", "LISTING"},
         2,
         noField.arg(fullOut, field::Replacement)},
        {"check over a view", replaceByView(fullOut), {"check", "LISTING"}, 2, view.arg(fullOut)},
        {"check summary, table gone",
         dropTable(fullOut),
         {"check", "--summary", "LISTING", "LISTING"},
         2,
         gone.arg(fullOut)},
        {"check by level, RECOMMENDED gone",
         dropField(fullOut, field::Recommended),
         {"check", "LISTING", "--level", "6.4"},
         2,
         noField.arg(fullOut, field::Recommended)},
        {"firmware, a Find field gone",
         dropField(firmware, field::ReasonForChange),
         {"firmware"},
         2,
         noField.arg(firmware, field::ReasonForChange)},
        {"firmware cards over a view",
         replaceByView(firmware),
         {"firmware", "--card", "ALL"},
         2,
         view.arg(firmware)},
        {"firmware find, table gone",
         dropTable(firmware),
         {"firmware", "--find", "CPU"},
         2,
         gone.arg(firmware)},
        // What a command does not read may go.
        {"patch list without ISSUE",
         dropField(fullOut, field::Issue),
         {"list", "--format", "patches"},
         0,
         ""},
        {"check without RECOMMENDED",
         dropField(fullOut, field::Recommended),
         {"check", "LISTING"},
         1,
         ""},
    };
    // Each case gets a fresh database, so one alteration never carries into the next case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureDb fx;
        fill(fx);
        // The alteration goes through the fixture's own connection, which is then closed so the
        // separate command-line process opens the altered file.
        c.alter(fx.db().db());
        fx.close();
        const QString listing = fx.dir() + QStringLiteral("/switch.lis");
        // A listing of two lines, one per patch in the fixture, ended with CRLF; every case that
        // names LISTING gets this file, the summary case twice.
        writeFileBytes(listing, "00101  1 A  x\r\n00102  1 A  x\r\n");
        QStringList args{QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"),
                         fx.path()};
        for (const QString& a : c.args) {
            args << (a == QLatin1String("LISTING") ? listing : a);
        }
        const CliResult r = runCli(args);
        EXPECT_EQ(r.status, c.status);
        // Only the error text is compared exactly: the 'DB' placeholder becomes the database path
        // in native separators inside single quotes, as the program prints it.
        if (c.status == 2) {
            const QString db = QDir::toNativeSeparators(fx.path());
            EXPECT_EQ(r.err, QString(c.err)
                                 .replace(QStringLiteral("'DB'"),
                                          QLatin1Char('\'') + db + QLatin1Char('\''))
                                 .toStdString());
            EXPECT_EQ(r.out, "");
        } else {
            EXPECT_EQ(r.err, "");
            EXPECT_NE(r.out, "");
        }
    }
}

}  // namespace
