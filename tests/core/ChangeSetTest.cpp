/*
 * Tests the stored record of what changed between two imports of a patch document. Each import
 * runs rebuildFullOut on a fixture database, and loadChangeSet reads back the per-patch changes
 * together with the previous and new document dates. Expected and stored changes are compared as
 * joined text, so a failure shows the whole set at once. Further tests cover the printed report,
 * imports that fail or are refused and must leave the stored set and table as they were, the first
 * import that adds the changes table without touching the FULL OUT layout, and every way of
 * rewriting the table giving the same result.
 */
#include <gtest/gtest.h>

#include <functional>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "support/DocumentEntries.h"
#include "support/FixtureDb.h"
#include "update/ChangeReport.h"
#include "update/ChangeSet.h"
#include "update/UpdateRun.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::test;
using update::ChangeKind;
using update::PatchChange;

namespace {

// Runs a full update with callbacks that default to empty, so callers pass them only when a test
// needs to steer error handling.
update::UpdateOutcome import(FixtureDb& fx, const std::string& doc,
                             const update::UpdateCallbacks& callbacks = {}) {
    update::UpdateOptions options;
    // A fixed day keeps anything the update derives from the current date the same on every run.
    options.today = QDate(2026, 12, 13);
    return update::rebuildFullOut(fx.db().db(), doc, options, callbacks);
}

// Builds one expected change. A null old or new value becomes a null QString rather than an empty
// one. The class is always "A", and the defaults for description and recommended are the values
// the cases below expect for an entry given with no description or recommendation, as in the "made
// obsolete" case.
PatchChange change(ChangeKind kind, const char* number, const char* issue, const char* oldValue,
                   const char* newValue, const char* description = "Fault",
                   const char* recommended = " ") {
    return {kind,
            QString::fromLatin1(number),
            QString::fromLatin1(issue),
            QStringLiteral("A"),
            oldValue ? QString::fromLatin1(oldValue) : QString(),
            newValue ? QString::fromLatin1(newValue) : QString(),
            QString::fromLatin1(description),
            QString::fromLatin1(recommended)};
}

// Renders each change as its fields joined by '|' and the changes one per line, so an empty vector
// gives an empty string and a null field prints the same as an empty one.
QString describe(const std::vector<PatchChange>& changes) {
    QStringList out;
    for (const PatchChange& c : changes) {
        out << QStringList{update::kindName(c.kind),
                           c.patchNumber,
                           c.issue,
                           c.patchClass,
                           c.oldValue,
                           c.newValue,
                           c.descriptionLine,
                           c.recommended}
                   .join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char('\n'));
}

}  // namespace

// Each case imports "before" dated 01/01/24 and then "after" dated 01/02/24 into a fresh fixture,
// and expects exactly the listed changes in that order. Rows pair by patch number and issue, so
// 100 issue 1 becoming issue 2 shows as New 100/2 followed by Removed 100/1, not as a status
// change. Rows that only moved produce nothing, so pairing does not go by position.
TEST(ChangeSet, ComparesOldAndNewRowsByPatchAndIssue) {
    struct Case {
        const char* what;
        std::vector<Entry> before;
        std::vector<Entry> after;
        std::vector<PatchChange> expected;
    };
    const std::vector<Case> cases = {
        {"withdrawn",
         {{"100"}},
         {{"100", "1", "W/D"}},
         {change(ChangeKind::Status, "100", "1", "RELEASED", "W/D")}},
        {"superseded, with its replacement",
         {{"100"}},
         {{"100", "1", "S/C", " ", "0245"}},
         {change(ChangeKind::Status, "100", "1", "RELEASED", "S/C"),
          change(ChangeKind::Replacement, "100", "1", nullptr, "0245")}},
        {"made obsolete",
         {{"100"}, {"101"}},
         {{"100"}, {"101", "1", "OBSOLETE"}},
         {change(ChangeKind::Status, "101", "1", "RELEASED", "OBSOLETE")}},
        {"a new issue of a patch",
         {{"100", "1"}},
         {{"100", "2", "RELEASED", " ", "", "Fixed again"}},
         {change(ChangeKind::New, "100", "2", nullptr, "RELEASED", "Fixed again"),
          change(ChangeKind::Removed, "100", "1", "RELEASED", nullptr)}},
        {"a new recommended patch",
         {{"100"}},
         {{"100"}, {"200", "1", "UNTRIED", "R"}},
         {change(ChangeKind::New, "200", "1", nullptr, "UNTRIED", "Fault", "R")}},
        {"a removed patch",
         {{"100"}, {"101", "3", "LIMITED", "R", "", "Gone now"}},
         {{"100"}},
         {change(ChangeKind::Removed, "101", "3", "LIMITED", nullptr, "Gone now", "R")}},
        {"recommendation gained and lost",
         {{"100"}, {"101", "1", "RELEASED", "R"}},
         {{"100", "1", "RELEASED", "R"}, {"101"}},
         {change(ChangeKind::Recommended, "100", "1", "not recommended", "recommended", "Fault",
                 "R"),
          change(ChangeKind::Recommended, "101", "1", "recommended", "not recommended")}},
        {"rows that only moved",
         {{"100"}, {"101", "2"}, {"102"}},
         {{"102"}, {"100"}, {"101", "2"}},
         {}},
        {"a description changed, which is not a kind of change",
         {{"100"}},
         {{"100", "1", "RELEASED", " ", "", "Reworded"}},
         {}},
    };
    for (const Case& c : cases) {
        FixtureDb fx;
        import(fx, document("01/01/24", c.before));
        const auto outcome = import(fx, document("01/02/24", c.after));
        // Reads the set back from the database rather than trusting the run's own copy, which is
        // checked against it below.
        const auto stored = update::loadChangeSet(fx.db().db());
        ASSERT_TRUE(stored.has_value()) << c.what;
        EXPECT_EQ(describe(stored->changes), describe(c.expected)) << c.what;
        EXPECT_EQ(stored->previousDate, QStringLiteral("01/01/24")) << c.what;
        EXPECT_EQ(stored->newDate, QStringLiteral("01/02/24")) << c.what;
        // The run reports what it stored.
        ASSERT_TRUE(outcome.changes.has_value()) << c.what;
        // Only the counts and dates are compared for the run's copy, because its full list is
        // already covered through the stored set.
        EXPECT_EQ(outcome.changes->countsText(), stored->countsText()) << c.what;
        EXPECT_EQ(outcome.changes->previousDate, stored->previousDate) << c.what;
        EXPECT_EQ(outcome.changes->newDate, stored->newDate) << c.what;
    }
}

// Old rows are added straight into the table, so no import wrote a summary record and there is no
// previous date. Key 100 is held twice. Pairing in order matches RELEASED with the new plain
// {"100"} and LIMITED with the new LIMITED entry, so nothing is reported.
TEST(ChangeSet, SummaryRecordAndDuplicateKeysPairInOrder) {
    FixtureDb fx;
    // Hand-made old rows: no summary record, and a key held twice.
    fx.addPatch(patchRow("100", "first", {{field::Status, "RELEASED"}}));
    fx.addPatch(patchRow("100", "second", {{field::Status, "LIMITED"}}));
    const auto outcome = import(fx, document("01/02/24", {{"100"}, {"100", "1", "LIMITED"}}));
    ASSERT_TRUE(outcome.changes.has_value());
    EXPECT_TRUE(outcome.changes->previousDate.isNull());  // no summary record said when
    EXPECT_EQ(describe(update::loadChangeSet(fx.db().db())->changes), QString());

    // A document without a date line: no new date.
    const auto undated = update::rebuildFullOut(
        fx.db().db(), joined({"a", "b", "c", "d"}) + joined(entryLines({{"100"}})), {}, {});
    ASSERT_TRUE(undated.changes.has_value());
    // The previous date is the one the first import in this test stored, 01/02/24.
    EXPECT_EQ(undated.changes->previousDate, QStringLiteral("01/02/24"));
    EXPECT_TRUE(undated.changes->newDate.isNull());
}

// The report groups status changes by their new value: W/D, S/C and OBSOLETE each get a section,
// and any other status goes under Other status changes. New patches split on a recommended mark of
// "R". Replacement and Recommended kinds fall under Other changes. Lines end in CRLF. The
// old-to-new column is padded so descriptions line up, and an empty description, as for 0103,
// leaves no trailing spaces.
TEST(ChangeSet, ReportTextForASmallSet) {
    update::ChangeSet set;
    set.previousDate = QStringLiteral("01/01/24");
    set.newDate = QStringLiteral("01/02/24");
    set.changes = {
        change(ChangeKind::New, "0300", "1", nullptr, "RELEASED", "Queue lamp stays lit", "R"),
        change(ChangeKind::Status, "0101", "2", "RELEASED", "W/D", "Call drops"),
        change(ChangeKind::Status, "0102", "1", "LIMITED", "S/C", "Routing"),
        change(ChangeKind::Replacement, "0102", "1", nullptr, "0245", "Routing"),
        change(ChangeKind::Status, "0103", "1", "RELEASED", "OBSOLETE", ""),
        change(ChangeKind::Status, "0104", "1", "UNTRIED", "LIMITED", "Tone"),
        change(ChangeKind::New, "0301", "1", nullptr, "n/i", "Design"),
        change(ChangeKind::Recommended, "0105", "1", "not recommended", "recommended", "Lamp", "R"),
        change(ChangeKind::Removed, "0099", "4", "RELEASED", nullptr, "Old fault"),
    };
    const QString expected = QStringLiteral(
        "What changed in the last update\r\n"
        "Previous data: full.out dated 01/01/24\r\n"
        "New data:      full.out dated 01/02/24\r\n"
        "2 new, 1 removed, 4 status changed, 1 recommended changed, 1 replacement changed\r\n"
        "\r\n"
        "Withdrawn (1)\r\n"
        "  0101   2  A  RELEASED -> W/D                 Call drops\r\n"
        "\r\n"
        "Superseded (1)\r\n"
        "  0102   1  A  LIMITED -> S/C                  Routing\r\n"
        "\r\n"
        "Made obsolete (1)\r\n"
        "  0103   1  A  RELEASED -> OBSOLETE\r\n"
        "\r\n"
        "Other status changes (1)\r\n"
        "  0104   1  A  UNTRIED -> LIMITED              Tone\r\n"
        "\r\n"
        "New recommended (1)\r\n"
        "  0300   1  A  (new) -> RELEASED               Queue lamp stays lit\r\n"
        "\r\n"
        "Other new (1)\r\n"
        "  0301   1  A  (new) -> n/i                    Design\r\n"
        "\r\n"
        "Removed (1)\r\n"
        "  0099   4  A  RELEASED -> (removed)           Old fault\r\n"
        "\r\n"
        "Other changes (2)\r\n"
        "  0102   1  A  (none) -> 0245                  Routing\r\n"
        "  0105   1  A  not recommended -> recommended  Lamp\r\n");
    EXPECT_EQ(update::changeReport(set), expected);

    // An empty set has null dates, which print as "no document date". The final section still
    // appears with a count of 0 and a line reading none.
    update::ChangeSet quiet;
    const QString none = update::changeReport(quiet);
    EXPECT_TRUE(none.startsWith(
        QStringLiteral("What changed in the last update\r\nPrevious data: no document date\r\n"
                       "New data:      no document date\r\n0 new, 0 removed")));
    EXPECT_TRUE(none.endsWith(QStringLiteral("Other changes (0)\r\n  none\r\n")));
}

TEST(ChangeSet, FailedOrRefusedUpdatesKeepThePreviousChangeSet) {
    FixtureDb fx;
    import(fx, document("01/01/24", {{"100"}, { "101" }}));
    import(fx, document("01/02/24", {{ "100", "1", "W/D" }}));
    const auto before = update::loadChangeSet(fx.db().db());
    ASSERT_TRUE(before.has_value());
    // A snapshot of the whole table, to prove below that neither failing import touched it.
    const QStringList table = tableText(fx.db().db(), table::FullOut);

    // Ended by the error policy: an entry cut short by the end of the document.
    update::UpdateCallbacks stop;
    // An error callback that returns false ends the run, and the import then throws UpdateAborted.
    stop.error = [](const QString&) { return false; };
    // A dated document followed by the start of an entry that the document ends partway through.
    const std::string shortEntry =
        document("01/03/24", {{"200"}}) + placed({{2, "201"}, {9, "RELEASED"}}) + "\r\n";
    EXPECT_THROW(import(fx, shortEntry, stop), update::UpdateAborted);
    // Refused: no patch entry at all.
    EXPECT_THROW(import(fx, document("01/03/24", {})), update::NoPatchEntries);

    // Neither failing import replaced the set stored by the second good import.
    const auto after = update::loadChangeSet(fx.db().db());
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(describe(after->changes), describe(before->changes));
    EXPECT_EQ(after->newDate, QStringLiteral("01/02/24"));
    EXPECT_EQ(tableText(fx.db().db(), table::FullOut), table);
}

TEST(ChangeSet, FirstUpdateAddsTheTableAndKeepsTheLayout) {
    FixtureDb fx;
    // A table as a Jet conversion may leave it: an extra column of its own.
    recreateTable(fx.db().db(), table::FullOut, fullOutFields() << QStringLiteral("NOTE"));
    // Before the first import there is neither a stored set nor a changes table.
    EXPECT_FALSE(update::loadChangeSet(fx.db().db()).has_value());
    EXPECT_FALSE(fx.db().hasTable(table::LastUpdateChanges));

    import(fx, document("01/01/24", {{ "100" }}));
    EXPECT_TRUE(update::loadChangeSet(fx.db().db()).has_value());
    // Column names after the import equal the recreated layout, so the extra NOTE column and the
    // column order both survive.
    Statement columns(fx.db().db(), "SELECT * FROM \"FULL OUT\"");
    QStringList names;
    for (int c = 0; c < columns.columnCount(); ++c) {
        names << columns.columnName(c);
    }
    EXPECT_EQ(names, fullOutFields() << QStringLiteral("NOTE"));
    Statement tables(fx.db().db(),
                     "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    QStringList all;
    while (tables.step()) {
        all << tables.text(0);
    }
    // The full table list, sorted by name, shows LAST UPDATE CHANGES added beside the others.
    EXPECT_EQ(all,
              (QStringList{"CHANGE HISTORY", "FULL OUT", "LAST UPDATE CHANGES", "Loadpatch",
                           "OLD FULL OUT", "PATCH LAST CHANGED", "UK FIRMWARE", "UPDATE HISTORY"}));
    // With no rows before it, the first import reports each entry as New.
    const auto changes = update::loadChangeSet(fx.db().db());
    EXPECT_EQ(describe(changes->changes),
              describe({change(ChangeKind::New, "100", "1", nullptr, "RELEASED")}));
}

// A patch document always holds patches: anything without one leaves the table as it was.
TEST(UpdateRefusal, DocumentsWithoutEntriesChangeNothing) {
    // 64 KiB of bytes from a linear congruential generator with a fixed seed, taking the state's
    // top byte each time, so the data is the same on every run.
    std::string random(1 << 16, '\0');
    uint32_t x = 12345;
    for (char& c : random) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 24);
    }
    const std::vector<std::pair<const char*, std::string>> documents = {
        {"empty", ""},
        {"line ends only", "\r\n\r\n\r\n"},
        {"random bytes", random},
        {"one long line", std::string(200000, 'x')},
        {"a date line and nothing else", "junk 501 12/03/24 more junk"},
        {"only header blocks", document("01/01/24", {}) + joined({"Patch  Overall", "", "", ""})},
    };
    for (const auto& [what, doc] : documents) {
        FixtureDb fx;
        // One row in each table lets the checks below detect any rewrite.
        fx.addPatch(patchRow("KEEP", "current"));
        fx.add(table::OldFullOut, {{field::PatchNumber, "OLD"}, {field::Description, "kept"}});
        const QStringList current = tableText(fx.db().db(), table::FullOut);
        const QStringList old = tableText(fx.db().db(), table::OldFullOut);
        // The same input makes the FULL OUT rebuild throw NoPatchEntries and the OLD FULL OUT
        // rebuild throw UpdateAborted.
        EXPECT_THROW(import(fx, doc), update::NoPatchEntries) << what;
        EXPECT_THROW(update::rebuildOldFullOut(fx.db().db(), doc, {}, {}), update::UpdateAborted)
            << what;
        EXPECT_EQ(tableText(fx.db().db(), table::FullOut), current) << what;
        EXPECT_EQ(tableText(fx.db().db(), table::OldFullOut), old) << what;
        // A refused document must not create the changes table either.
        EXPECT_FALSE(fx.db().hasTable(table::LastUpdateChanges)) << what;
    }
}

// The update rewrites only the rows that differ from the row at their place while few do,
// and a fresh table otherwise, switching over part-way when it has to. Whichever way it
// goes, the table must end as an import into an empty database leaves it.
TEST(UpdateRun, EveryWayOfRewritingGivesTheSameTable) {
    // 64 entries numbered 1000 to 1063, imported first as the old table in every case.
    std::vector<Entry> base;
    for (int i = 0; i < 64; ++i) {
        base.push_back({std::to_string(1000 + i)});
    }
    // Copies the base list and applies one edit, leaving the base untouched for the next case.
    const auto changed = [&](const std::function<void(std::vector<Entry>&)>& edit) {
        std::vector<Entry> e = base;
        edit(e);
        return e;
    };
    // The cases range from no rows differing to every row differing. Removing entry 30 leaves 63
    // rows, and places 30 to 62 then each hold a different patch, 33 rows, while the old row at
    // place 63 has no counterpart.
    const std::vector<std::pair<const char*, std::vector<Entry>>> cases = {
        {"the same document", base},
        {"two statuses", changed([](auto& e) {
             e[3].status = "W/D";
             e[40].status = "OBSOLETE";
         })},
        {"a description", changed([](auto& e) { e[63].description = "Reworded"; })},
        {"three appended", changed([](auto& e) {
             for (int i = 0; i < 3; ++i) {
                 e.push_back({std::to_string(2000 + i)});
             }
         })},
        {"two dropped at the end", changed([](auto& e) { e.resize(62); })},
        {"half dropped at the end", changed([](auto& e) { e.resize(32); })},
        {"one removed half-way, the rest moved up",
         changed([](auto& e) { e.erase(e.begin() + 30); })},
        {"one inserted at the front", changed([](auto& e) { e.insert(e.begin(), Entry{"0999"}); })},
        {"every status", changed([](auto& e) {
             for (Entry& x : e) {
                 x.status = "LIMITED";
             }
         })},
    };
    for (const auto& [what, entries] : cases) {
        const std::string doc = document("01/02/24", entries);
        FixtureDb updated;
        import(updated, document("01/01/24", base));
        const auto outcome = import(updated, doc);
        FixtureDb fresh;
        import(fresh, doc);
        EXPECT_EQ(tableText(updated.db().db(), table::FullOut),
                  tableText(fresh.db().db(), table::FullOut))
            << what;
        // The run counts one stored record per entry in the new document.
        EXPECT_EQ(outcome.recordsStored, static_cast<int>(entries.size())) << what;
    }
}
