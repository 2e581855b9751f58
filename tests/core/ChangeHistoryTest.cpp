/*
 * Tests the update history that rebuildFullOut keeps: imports run at chosen UTC times through
 * importAt, then the history is read back through recordedUpdates, changesOf, changesSince,
 * changeSetSince and patchHistory and through the command line's changes, history and import
 * commands. The two describe helpers turn updates and change sets into short text lines, so each
 * expectation is a plain list. threeUpdates builds the three-import history that several tests
 * share. Other tests cover dropping the oldest updates, the ChangeHistoryUpdates setting, the
 * stored table declarations, runs that fail, and databases that have no history tables.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSettings>
#include <QTimeZone>

#include "database/Schema.h"
#include "database/Settings.h"
#include "database/Sqlite.h"
#include "support/CliRun.h"
#include "support/DocumentEntries.h"
#include "support/FixtureDb.h"
#include "update/ChangeHistory.h"
#include "update/ChangeSet.h"
#include "update/UpdateRun.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::test;
using update::ChangeKind;
using update::RecordedUpdate;

namespace {

// The year is fixed and the zone is UTC, so the stored times in the expectations all read as
// 2026-…T12:00:00Z by default.
QDateTime utc(int month, int day, int hour = 12) {
    return QDateTime(QDate(2026, month, day), QTime(hour, 0), Qt::UTC);
}

// today is fixed so that results do not depend on the day the test runs; now is the time the
// history records for the update.
update::UpdateOutcome importAt(FixtureDb& fx, const QDateTime& when, const std::string& doc,
                               int kept = update::kHistoryUpdatesDefault,
                               const update::UpdateCallbacks& callbacks = {}) {
    update::UpdateOptions options;
    options.today = QDate(2026, 12, 13);
    options.now = when;
    options.historyUpdates = kept;
    return update::rebuildFullOut(fx.db().db(), doc, options, callbacks);
}

// "number document-date time new/removed/status/recommended/replacement" per update.
QStringList describe(const std::vector<RecordedUpdate>& updates) {
    // A null document date shows as "-" and an invalid time as "?", the case of an update taken
    // over from a database that had no history; the counts follow the order of byKind, joined by
    // "/".
    QStringList out;
    for (const RecordedUpdate& u : updates) {
        QStringList counts;
        for (int n : u.counts.byKind) {
            counts << QString::number(n);
        }
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(u.number)
                   .arg(u.counts.newDate.isNull() ? QStringLiteral("-") : u.counts.newDate,
                        u.time.isValid() ? update::storedTime(u.time) : QStringLiteral("?"),
                        counts.join(QLatin1Char('/')));
    }
    return out;
}

QStringList describe(const update::ChangeSet& set) {
    // One line per change: kind, patch number, then old and new value, for example "status 100
    // RELEASED->W/D".
    QStringList out;
    for (const update::PatchChange& c : set.changes) {
        out << update::kindName(c.kind) + QLatin1Char(' ') + c.patchNumber + QLatin1Char(' ') +
                   c.oldValue + QStringLiteral("->") + c.newValue;
    }
    return out;
}

// Three monthly documents: 100 withdrawn in the second, 101 gone and 102 new in the third.
void threeUpdates(FixtureDb& fx) {
    // These give the counts 2/0/0/0/0, then 0/0/1/0/0, then 1/1/0/0/0: two new, then one status
    // change, then one new and one removed.
    importAt(fx, utc(1, 10), document("01/01/26", {{"100"}, {"101"}}));
    importAt(fx, utc(2, 10), document("01/02/26", {{"100", "1", "W/D"}, {"101"}}));
    importAt(fx, utc(3, 10), document("01/03/26", {{"100", "1", "W/D"}, {"102"}}));
}

}  // namespace

TEST(ChangeHistory, EveryUpdateIsRecordedWithItsDatesCountsAndChanges) {
    FixtureDb fx;
    // A new database has no recorded update.
    EXPECT_TRUE(update::recordedUpdates(fx.db().db()).empty());
    std::vector<QStringList> lastSets;
    importAt(fx, utc(1, 10), document("01/01/26", {{"100"}, {"101"}}));
    // Each snapshot is taken at once, because the next import replaces LAST UPDATE CHANGES.
    lastSets.push_back(describe(*update::loadChangeSet(fx.db().db())));
    importAt(fx, utc(2, 10), document("01/02/26", {{"100", "1", "W/D"}, {"101"}}));
    lastSets.push_back(describe(*update::loadChangeSet(fx.db().db())));
    importAt(fx, utc(3, 10), document("01/03/26", {{"100", "1", "W/D"}, {"102"}}));
    lastSets.push_back(describe(*update::loadChangeSet(fx.db().db())));

    EXPECT_EQ(describe(update::recordedUpdates(fx.db().db())),
              (QStringList{"1 01/01/26 2026-01-10T12:00:00Z 2/0/0/0/0",
                           "2 01/02/26 2026-02-10T12:00:00Z 0/0/1/0/0",
                           "3 01/03/26 2026-03-10T12:00:00Z 1/1/0/0/0"}));
    // Each update's set is the one LAST UPDATE CHANGES held after it, dates included.
    for (int n = 1; n <= 3; ++n) {
        const std::optional<update::ChangeSet> set = update::changesOf(fx.db().db(), n);
        ASSERT_TRUE(set.has_value());
        EXPECT_EQ(describe(*set), lastSets[size_t(n - 1)]) << n;
    }
    // An update's previous date is the document date of the update before it.
    EXPECT_EQ(update::changesOf(fx.db().db(), 2)->previousDate, QStringLiteral("01/01/26"));
    // A number beyond the last update has no change set.
    EXPECT_FALSE(update::changesOf(fx.db().db(), 4).has_value());
    // LAST UPDATE CHANGES is as it always was.
    EXPECT_EQ(tableText(fx.db().db(), table::LastUpdateChanges),
              (QStringList{"dates|<null>|<null>|<null>|01/02/26|01/03/26|<null>|<null>",
                           "new|102|1|A|<null>|RELEASED|Fault| ",
                           "removed|101|1|A|RELEASED|<null>|Fault| "}));
}

// Databases that hold a history already were made with these declarations: an update's
// tables read the same in a new one. The engine keeps no IF NOT EXISTS.
TEST(ChangeHistory, AnUpdateDeclaresItsTablesAsBefore) {
    FixtureDb fx;
    importAt(fx, utc(1, 10), document("01/01/26", {{"100"}}));
    const Database& db = fx.db().db();
    // Each declaration is compared with the stored statement text, character for character.
    const std::pair<QString, QString> tables[] = {
        {table::LastUpdateChanges,
         "CREATE TABLE [LAST UPDATE CHANGES] ([KIND] TEXT, [PATCH NUMBER] TEXT, [ISSUE] TEXT, "
         "[CLASS] TEXT, [OLD VALUE] TEXT, [NEW VALUE] TEXT, [DESCRIPTION] TEXT, [RECOMMENDED] "
         "TEXT)"},
        {table::UpdateHistory,
         "CREATE TABLE [UPDATE HISTORY] ([UPDATE NUMBER] INTEGER PRIMARY KEY, [PREVIOUS DATE] "
         "TEXT, [DOCUMENT DATE] TEXT, [UPDATE TIME] TEXT, [NEW] INTEGER, [REMOVED] INTEGER, "
         "[STATUS CHANGED] INTEGER, [RECOMMENDED CHANGED] INTEGER, [REPLACEMENT CHANGED] "
         "INTEGER)"},
        {table::ChangeHistory,
         "CREATE TABLE [CHANGE HISTORY] ([UPDATE NUMBER] INTEGER, [KIND] TEXT, [PATCH NUMBER] "
         "TEXT, [ISSUE] TEXT, [CLASS] TEXT, [OLD VALUE] TEXT, [NEW VALUE] TEXT, [DESCRIPTION] "
         "TEXT, [RECOMMENDED] TEXT)"},
        {table::PatchLastChanged,
         "CREATE TABLE [PATCH LAST CHANGED] ([PATCH NUMBER] TEXT PRIMARY KEY, [UPDATE NUMBER] "
         "INTEGER)"},
    };
    for (const auto& [name, statement] : tables) {
        EXPECT_EQ(storedStatement(db, name), statement);
    }
}

TEST(ChangeHistory, AnUpdateThatDoesNotHappenRecordsNothing) {
    FixtureDb fx;
    threeUpdates(fx);
    const QStringList updates = tableText(fx.db().db(), table::UpdateHistory);
    const QStringList changes = tableText(fx.db().db(), table::ChangeHistory);
    update::UpdateCallbacks stop;
    stop.error = [](const QString&) { return false; };
    // A valid document followed by an extra line with only two fields placed; with stop returning
    // false, the error it raises ends the run.
    const std::string shortEntry =
        document("01/04/26", {{"200"}}) + placed({{2, "201"}, {9, "RELEASED"}}) + "\r\n";
    // A valid keep count is passed so that the abort comes from the entry and not from the
    // setting.
    EXPECT_THROW(importAt(fx, utc(4, 10), shortEntry, 120, stop), update::UpdateAborted);
    EXPECT_THROW(importAt(fx, utc(4, 10), document("01/04/26", {})), update::NoPatchEntries);
    // A setting out of range stops the run before it starts.
    for (const int kept : {0, 119, 100001}) {
        EXPECT_THROW(importAt(fx, utc(4, 10), document("01/04/26", {{"300"}}), kept),
                     update::BadSetting);
    }
    // Both history tables read exactly as before the five failed runs.
    EXPECT_EQ(tableText(fx.db().db(), table::UpdateHistory), updates);
    EXPECT_EQ(tableText(fx.db().db(), table::ChangeHistory), changes);
}

TEST(ChangeHistory, KeepsTheLastUpdatesAndDropsTheOldest) {
    FixtureDb fx;
    // With kept updates kept and kept + 3 imports, updates 1 to 3 are dropped and updates 4 to
    // kept + 3 remain.
    const int kept = update::kHistoryUpdatesMin;
    // Each document flips patch 100's status: one change per update; 900 changes only in the
    // first, which is dropped.
    QDateTime when = utc(1, 1);
    for (int n = 1; n <= kept + 3; ++n) {
        // Odd n gives RELEASED and even n gives W/D, so every import after the first changes 100's
        // status once; the first import adds 100 and 900 as new.
        importAt(fx, when,
                 document("01/01/26", {{"100", "1", n % 2 ? "RELEASED" : "W/D"}, {"900"}}), kept);
        when = when.addDays(1);
    }
    const std::vector<RecordedUpdate> updates = update::recordedUpdates(fx.db().db());
    ASSERT_EQ(int(updates.size()), kept);
    EXPECT_EQ(updates.front().number, 4);
    EXPECT_EQ(updates.back().number, kept + 3);
    // After the drop, CHANGE HISTORY holds exactly one status change per kept update, starting at
    // update 4.
    Statement oldest(fx.db().db(), "SELECT min([UPDATE NUMBER]), count(*) FROM [CHANGE HISTORY]");
    ASSERT_TRUE(oldest.step());
    EXPECT_EQ(oldest.int64(0), 4);
    EXPECT_EQ(oldest.int64(1), kept);
    // 900 was only changed in update 1, so it leaves PATCH LAST CHANGED with that update; 100 was
    // last changed by the final import.
    EXPECT_EQ(tableText(fx.db().db(), table::PatchLastChanged),
              QStringList{QStringLiteral("100|%1").arg(kept + 3)});
}

TEST(ChangeHistory, ADatabaseWithoutHistoryStartsWithItsStoredChangeSet) {
    FixtureDb fx;
    importAt(fx, utc(1, 10), document("01/01/26", {{"100"}, {"101"}}));
    importAt(fx, utc(2, 10), document("01/02/26", {{"100", "1", "W/D"}, {"101"}}));
    // As a database made before the history was kept leaves it.
    fx.db().db().exec("DROP TABLE [UPDATE HISTORY]");
    fx.db().db().exec("DROP TABLE [CHANGE HISTORY]");
    const QStringList stored = describe(*update::loadChangeSet(fx.db().db()));

    EXPECT_EQ(describe(update::recordedUpdates(fx.db().db())),
              QStringList{"1 01/02/26 ? 0/0/1/0/0"});
    EXPECT_EQ(describe(*update::changesOf(fx.db().db(), 1)), stored);
    // Its time is not known, so no date is before it.
    EXPECT_FALSE(update::changesSince(fx.db().db(), utc(1, 1))->step());
    // The history of 100 holds only that one update; its earlier addition in the first import was
    // never recorded.
    std::unique_ptr<Statement> history = update::patchHistory(fx.db().db(), QStringLiteral("100"));
    ASSERT_TRUE(history->step());
    EXPECT_EQ(update::datedChange(*history).update.number, 1);
    EXPECT_FALSE(history->step());

    // The next import is numbered 2 after the taken-over update, and update 1's stored change set
    // stays as it was.
    importAt(fx, utc(3, 10), document("01/03/26", {{"100", "1", "W/D"}, {"102"}}));
    EXPECT_EQ(describe(update::recordedUpdates(fx.db().db())),
              (QStringList{"1 01/02/26 ? 0/0/1/0/0", "2 01/03/26 2026-03-10T12:00:00Z 1/1/0/0/0"}));
    EXPECT_EQ(describe(*update::changesOf(fx.db().db(), 1)), stored);
}

TEST(ChangeHistory, ChangesSinceADate) {
    FixtureDb fx;
    threeUpdates(fx);
    struct Case {
        QString since;
        QStringList expected;  // update number and patch of each change, in order
    };
    // A bare day means the start of that day; a time equal to update 2's includes update 2, and
    // one second later leaves it out. Changes come in update order, and within update 3 the new
    // patch before the removed one.
    const std::vector<Case> cases = {
        {"2025-12-31", {"1 100", "1 101", "2 100", "3 102", "3 101"}},
        {"2026-02-10T12:00:00Z", {"2 100", "3 102", "3 101"}},
        {"2026-02-10T12:00:01Z", {"3 102", "3 101"}},
        {"2026-03-12", {}},  // a day from its start in local time: after the last in any zone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.since.toStdString());
        const QDateTime since = update::sinceFromText(c.since);
        ASSERT_TRUE(since.isValid());
        std::unique_ptr<Statement> st = update::changesSince(fx.db().db(), since);
        // Every row has exactly the fields that datedChangeFields names.
        EXPECT_EQ(st->columnCount(), update::datedChangeFields().size());
        QStringList got;
        while (st->step()) {
            const update::DatedChange d = update::datedChange(*st);
            got << QStringLiteral("%1 %2").arg(d.update.number).arg(d.change.patchNumber);
        }
        EXPECT_EQ(got, c.expected);
    }
    // An empty text, a word, month 13, a day-first order and 30 February are all refused.
    for (const char* bad : {"", "yesterday", "2026-13-01", "10/02/2026", "2026-02-30"}) {
        EXPECT_FALSE(update::sinceFromText(QString::fromLatin1(bad)).isValid()) << bad;
    }
    // Since 2026-02-01 covers updates 2 and 3: the combined set takes update 2's previous date and
    // update 3's document date, and holds their three changes.
    const std::optional<update::ChangeSet> set =
        update::changeSetSince(fx.db().db(), update::sinceFromText(QStringLiteral("2026-02-01")));
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->previousDate, QStringLiteral("01/01/26"));
    EXPECT_EQ(set->newDate, QStringLiteral("01/03/26"));
    EXPECT_EQ(set->changes.size(), 3U);
}

TEST(ChangeHistory, SettingChangeHistoryUpdates) {
    struct Case {
        const char* value;  // null: not set
        std::optional<int> expected;
    };
    // Surrounding spaces are trimmed; a value out of range, a fraction, an empty value or a
    // negative one gives no number.
    const std::vector<Case> cases = {
        {nullptr, 120}, {"120", 120}, {"100000", 100000}, {" 500 ", 500}, {"119", {}},
        {"100001", {}}, {"abc", {}},  {"12.5", {}},       {"", {}},       {"-120", {}},
    };
    for (const Case& c : cases) {
        FixtureDb fx;
        if (c.value) {
            QSettings ini(fx.iniPath(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("ChangeHistoryUpdates"), QString::fromLatin1(c.value));
        }
        Settings settings(fx.iniPath());
        QString problem;
        // With 120, 120 and 100000 passed, an unset value gives 120, while 119 and 100001 are
        // refused.
        EXPECT_EQ(settings.changeHistoryUpdates(120, 120, 100000, problem), c.expected)
            << (c.value ? c.value : "(unset)");
        if (!c.expected) {
            EXPECT_TRUE(problem.contains(QStringLiteral("ChangeHistoryUpdates")))
                << problem.toStdString();
            // A refusal names both the setting and the ini file that holds it.
            EXPECT_TRUE(problem.contains(fx.iniPath())) << problem.toStdString();
            // updateOptions refuses exactly the values that the settings call refuses, and passes
            // the accepted ones on as historyUpdates.
            EXPECT_THROW(update::updateOptions(settings), update::BadSetting);
        } else {
            EXPECT_EQ(update::updateOptions(settings).historyUpdates, *c.expected);
        }
    }
}

TEST(ChangeHistoryCli, ListSinceAndHistory) {
    FixtureDb fx;
    threeUpdates(fx);
    // Tab-separated: a header line, then one line per update, oldest first.
    const CliBytes list = runCliOn(fx, {QStringLiteral("changes"), QStringLiteral("--list")});
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out,
              QByteArray("UPDATE NUMBER\tDOCUMENT DATE\tUPDATE TIME\tNEW\tREMOVED\tSTATUS "
                         "CHANGED\tRECOMMENDED CHANGED\tREPLACEMENT CHANGED\n"
                         "1\t01/01/26\t2026-01-10T12:00:00Z\t2\t0\t0\t0\t0\n"
                         "2\t01/02/26\t2026-02-10T12:00:00Z\t0\t0\t1\t0\t0\n"
                         "3\t01/03/26\t2026-03-10T12:00:00Z\t1\t1\t0\t0\t0\n"));

    const CliBytes since =
        runCliOn(fx, {QStringLiteral("changes"), QStringLiteral("--since=2026-02-10T12:00:00Z")});
    EXPECT_EQ(since.status, 0);
    // A null value is written as \N, and the recommended field holds a single space.
    EXPECT_EQ(
        since.out,
        QByteArray("UPDATE NUMBER\tPREVIOUS DATE\tDOCUMENT DATE\tUPDATE TIME\tKIND\tPATCH "
                   "NUMBER\tISSUE\tCLASS\tOLD VALUE\tNEW VALUE\tDESCRIPTION\tRECOMMENDED\n"
                   "2\t01/01/26\t01/02/26\t2026-02-10T12:00:00Z\tstatus\t100\t1\tA\tRELEASED\t"
                   "W/D\tFault\t \n"
                   "3\t01/02/26\t01/03/26\t2026-03-10T12:00:00Z\tnew\t102\t1\tA\t\\N\t"
                   "RELEASED\tFault\t \n"
                   "3\t01/02/26\t01/03/26\t2026-03-10T12:00:00Z\tremoved\t101\t1\tA\t"
                   "RELEASED\t\\N\tFault\t \n"));
    // The report's lines end with CRLF, and its first count line reads like the combined set of
    // updates 2 and 3.
    const CliBytes report =
        runCliOn(fx, {QStringLiteral("changes"), QStringLiteral("--since"),
                      QStringLiteral("2026-02-01"), QStringLiteral("--report")});
    EXPECT_EQ(report.status, 0);
    EXPECT_TRUE(
        report.out.startsWith("What changed in the updates since 2026-02-01\r\n"
                              "Previous data: full.out dated 01/01/26\r\n"
                              "New data:      full.out dated 01/03/26\r\n"
                              "1 new, 1 removed, 1 status changed"))
        << report.out.toStdString();

    // Nothing since: a line on standard error rather than a report of no update.
    const CliBytes none = runCliOn(fx, {QStringLiteral("changes"), QStringLiteral("--report"),
                                        QStringLiteral("--since=2026-03-12")});
    EXPECT_EQ(none.status, 0);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_NE(none.err.find("no recorded update was made on or after 2026-03-12"),
              std::string::npos)
        << none.err;

    // The output ends with a newline, so splitting it gives seven pieces, the last one empty.
    const CliBytes history = runCliOn(fx, {QStringLiteral("history"), QStringLiteral("100")});
    EXPECT_EQ(history.status, 0);
    const QList<QByteArray> tables = history.out.split('\n');
    // Two changes, a blank line, FULL OUT's header and its one row of 100.
    ASSERT_EQ(tables.size(), 7) << history.out.toStdString();
    EXPECT_TRUE(tables[1].startsWith("1\t\\N\t01/01/26\t2026-01-10T12:00:00Z\tnew\t100\t"));
    EXPECT_TRUE(tables[2].startsWith("2\t01/01/26\t01/02/26\t2026-02-10T12:00:00Z\tstatus\t100\t"));
    EXPECT_TRUE(tables[3].isEmpty());
    EXPECT_TRUE(tables[4].startsWith("PATCH NUMBER\tISSUE\t"));
    EXPECT_TRUE(tables[5].startsWith("100\t1\t"));
    EXPECT_TRUE(tables[6].isEmpty());

    struct Bad {
        QStringList args;
        const char* message;
    };
    // Each misuse exits with status 2 and a message naming what the command takes.
    const std::vector<Bad> bad = {
        {{"changes", "--since", "last week"}, "--since wants a date"},
        {{"changes", "--list", "--since", "2026-01-01"}, "changes --list takes neither"},
        {{"history"}, "history takes one patch number"},
        {{"history", "100", "101"}, "history takes one patch number"},
    };
    for (const Bad& b : bad) {
        const CliBytes r = runCliOn(fx, b.args);
        EXPECT_EQ(r.status, 2) << b.args.join(' ').toStdString();
        EXPECT_NE(r.err.find(b.message), std::string::npos) << r.err;
    }
}

TEST(ChangeHistoryCli, ImportRefusesABadSettingAndLeavesTheTable) {
    FixtureDb fx;
    threeUpdates(fx);
    const QStringList before = tableText(fx.db().db(), table::FullOut);
    {
        QSettings ini(fx.iniPath(), QSettings::IniFormat);
        // 12 is below the accepted range, so the import must stop before it reads the document
        // into the table.
        ini.setValue(QStringLiteral("ChangeHistoryUpdates"), QStringLiteral("12"));
    }
    const QString doc = fx.dir() + QStringLiteral("/next.out");
    QFile file(doc);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromStdString(document("01/04/26", {{"300"}})));
    file.close();
    const CliBytes r = runCliOn(fx, {QStringLiteral("import"), doc});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("ChangeHistoryUpdates"), std::string::npos) << r.err;
    // FULL OUT and the three recorded updates are left as they were.
    EXPECT_EQ(tableText(fx.db().db(), table::FullOut), before);
    EXPECT_EQ(update::recordedUpdates(fx.db().db()).size(), 3U);
}
