#include <gtest/gtest.h>

#include <QFile>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "platform/TextFile.h"
#include "support/CliRun.h"
#include "support/FixtureDb.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::test;

namespace {

// wendle-cli list --old: the old patch list's Save items, over the rows that search --old
// gives for the same filter.
class OldListCli : public ::testing::Test {
protected:
    void SetUp() override {
        {
            Transaction tx(fx.db().db());
            // The summary record has no patch number: the Reset result begins with it.
            add({{field::Description, "Data obtained from old.out dated x"},
                 {field::Application, "The updated access database"}});
            add({{field::PatchNumber, "101"}, {field::Issue, "1"}, {"3 1", "Y"}, {"3 7 002", "I"}});
            add({{field::PatchNumber, "101"}, {field::Issue, "2"}, {"3 1", "L"}});
            add({{field::PatchNumber, "102"},
                 {field::Description, "Trunk fault"},
                 {"3 7 002", "Y"}});
            add({{field::PatchNumber, "7"}, {field::Application, "DPNSS"}, {"3 1", "I"}});
            add({{field::PatchNumber, "101"}, {field::Description, "Trunk again"}});
            for (int i = 0; i < 110; ++i) {
                add({{field::PatchNumber, QString::number(5000 + 2 * i)},
                     {field::Application, "LCR"}});
            }
            tx.commit();
        }
        // The transaction has ended before the handle closes.
        fx.close();
    }
    // A search takes only rows with an application text (its keyword test needs a value).
    void add(FixtureDb::Row row) {
        if (!row.contains(field::Application)) {
            row.insert(field::Application, QStringLiteral("Call handling"));
        }
        fx.add(table::OldFullOut, row);
    }
    CliResult run(const QStringList& args) {
        return runCli(
            QStringList{QStringLiteral("--config"), fx.iniPath(), QStringLiteral("--db"), fx.path()}
            << args);
    }
    // The patch numbers search --old gives for the filter, in its order.
    QStringList searched(const QStringList& filter) {
        const CliResult r = run(QStringList{"search", "--old"} << filter);
        EXPECT_EQ(r.status, 0) << r.err;
        QStringList numbers = tsvColumn(r.out, QStringLiteral("PATCH NUMBER"));
        for (QString& value : numbers) {
            if (value == QLatin1String("\\N")) {
                value.clear();
            }
        }
        return numbers;
    }
    FixtureDb fx;
};

TEST_F(OldListCli, TheOldListsBytesForTheSearchResult) {
    struct Case {
        QStringList filter;
        QByteArray patches;  // expected; the LPAT list follows from it
        bool limited = false;
    };
    const std::vector<Case> cases = {
        // Repeated numbers stay, next to each other or not.
        {{"--level", "3.1"}, "101\r\n101\r\n"},
        {{"--text", "trunk"}, "102\r\n101\r\n"},
        {{"--level", "3.7.002"}, "102\r\n"},  // "I" is no match
        {{"--application", "DPNSS"}, "7\r\n"},
        {{"--text", "101"}, "101\r\n101\r\n101\r\n"},
        // The whole table: the summary record's empty number, then 99 more rows.
        {{"--reset"}, {}, true},
    };
    for (const Case& c : cases) {
        const QStringList numbers = searched(c.filter).mid(0, 100);
        QByteArray patches;
        QByteArray lpat;
        for (const QString& n : numbers) {
            patches += n.toLatin1() + "\r\n";
            if (!n.isEmpty()) {
                lpat += "LPAT " + n.toLatin1() + "\r\n";
            }
        }
        if (!c.patches.isEmpty()) {
            EXPECT_EQ(patches, c.patches) << c.filter.join(' ').toStdString();
        }
        const std::string note = c.limited ? "wendle-cli: Number of patches limited to 100.\n" : "";
        CliResult r = run(QStringList{"list", "--old", "--format", "patches"} << c.filter);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(QByteArray::fromStdString(r.out), patches) << c.filter.join(' ').toStdString();
        EXPECT_EQ(r.err, note);
        r = run(QStringList{"list", "--old", "--format", "lpat"} << c.filter);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(QByteArray::fromStdString(r.out), lpat) << c.filter.join(' ').toStdString();
    }
}

TEST_F(OldListCli, RefusesWhatTheOldListCannotGive) {
    const QString output = fx.dir() + QStringLiteral("/none.txt");
    struct Case {
        QStringList args;
        const char* err;
    };
    const std::vector<Case> cases = {
        // An empty result fails at the first move, as the Save item does: nothing written.
        {{"--format", "patches", "--text", "no such text", "--output", output},
         "wendle-cli: ERROR #3021: No current record.\n"},
        {{"--format", "lpat", "--level", "2.1", "--output", output},
         "wendle-cli: ERROR #3021: No current record.\n"},
        {{"--format", "status"}, "wendle-cli: the old patch list has no status format\n"},
        {{"--format", "patches", "--level", "6.3"},
         "wendle-cli: no software level 6.3 (the Software Level menu has: 2.1, 2.3, 2.4, 3.1, "
         "3.2.001, 3.2.101, 3.2.201, 3.4.101, 3.4.201, 3.5.101, 3.5.301, 3.5.401, 3.6.001, "
         "3.6.201, 3.7.001, 3.7.101, 3.7.002, All)\n"},
        {{"--format", "patches", "--status", "W/D"},
         "wendle-cli: --status, --recommended and --exclude-incorporated do not apply to "
         "--old\n"},
    };
    for (const Case& c : cases) {
        const CliResult r = run(QStringList{"list", "--old"} << c.args);
        EXPECT_EQ(r.status, 2) << c.args.join(' ').toStdString();
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(QFile::exists(output));
    }
}

}  // namespace
