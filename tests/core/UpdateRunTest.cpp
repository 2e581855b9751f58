/*
 * Tests the update run that rebuilds the FullOut and OldFullOut tables from the text of a patch
 * document, through rebuildFullOut and rebuildOldFullOut and the callbacks they call for progress,
 * errors and bytes read. Small documents are built from lines with text placed at given columns: a
 * date line, then four lines per entry. The tests cover the summary record that leads the table,
 * and the refusal of documents without entries or over the entry and byte limits. They also cover
 * the choice an error callback makes and progress as the scan reports it. Finally, they check that
 * a failed, thrown or killed run leaves every table as it was.
 */
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <stdexcept>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "demo/DemoData.h"
#include "support/DocumentLines.h"
#include "support/FixtureDb.h"
#include "update/UpdateRun.h"

using namespace wendle;
using namespace wendle::database;
using namespace wendle::test;

namespace {

// The date line, with its identifying text at column 1 and the date at column 12, which the
// summary record quotes as "dated 12/03/24".
const std::string kDateLine = placed({{1, "NYVO 501"}, {12, "12/03/24"}});

// One entry: its number, RELEASED, ACD and the description on the first line, then the R line, the
// line with 1 and A, and a blank line. Stored, entry 300 gives
// "300|1|A|R|RELEASED|<null>|<null>|Fault 300|ACD|<null>".
std::vector<std::string> entry(const std::string& number, const std::string& description) {
    return {placed({{2, number}, {9, "RELEASED"}, {56, "ACD"}, {88, description}}),
            placed({{1, "R"}, {8, "----"}, {13, "----"}}),
            placed({{3, "1"}, {6, "A"}, {8, "----"}, {13, "----"}}), ""};
}

// The date line, then one entry per number in the order given, each described as "Fault " followed
// by its number.
std::string document(const std::vector<std::string>& numbers) {
    std::vector<std::string> lines{kDateLine};
    for (const std::string& n : numbers) {
        const auto e = entry(n, "Fault " + n);
        lines.insert(lines.end(), e.begin(), e.end());
    }
    return joined(lines);
}

// A fixed date and support page address, so the summary record, which quotes the address, is the
// same on every run.
update::UpdateOptions options() {
    update::UpdateOptions o;
    o.today = QDate(2026, 12, 13);
    o.supportPageAddress = QStringLiteral("http://support.example");
    return o;
}

}  // namespace

TEST(UpdateRun, SummaryFirstThenEntriesInDocumentOrder) {
    FixtureDb fx;
    fx.addPatch(patchRow("OLD1", "replaced by the update"));
    const std::string doc = document({"300", "100", "200"});
    // The entries are given as 300, 100, 200, and the rows after the summary must keep that order
    // rather than be sorted. The OLD1 row is gone, leaving 4 rows for 3 entries.
    const auto outcome = update::rebuildFullOut(fx.db().db(), doc, options(), {});
    EXPECT_EQ(outcome.recordsStored, 3);
    const QStringList rows = tableText(fx.db().db(), table::FullOut);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(
        rows[0].startsWith(QStringLiteral("<null>|<null>|<null>|<null>|<null>|<null>|<null>|"
                                          "Data obtained from full.out dated 12/03/24\r\n")));
    EXPECT_TRUE(rows[0].contains(QStringLiteral(
        "The updated access database can be downloaded from the Nyvo Technical Support intranet "
        "site.  http://support.example")));
    EXPECT_TRUE(rows[1].startsWith(
        QStringLiteral("300|1|A|R|RELEASED|<null>|<null>|Fault 300|ACD|<null>")));
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("100|")));
    EXPECT_TRUE(rows[3].startsWith(QStringLiteral("200|")));

    // The same document again gives the same table.
    update::rebuildFullOut(fx.db().db(), doc, options(), {});
    EXPECT_EQ(tableText(fx.db().db(), table::FullOut), rows);
}

TEST(UpdateRun, LinesWithoutEntriesAreRefused) {
    FixtureDb fx;
    fx.addPatch(patchRow("KEEP", "the old table"));
    std::vector<std::string> lines{kDateLine};
    // 250 lines with no entry. Progress is heard at each hundredth pass, 100 and 200, before
    // NoPatchEntries is thrown, and the KEEP row still stands.
    for (int i = 0; i < 250; ++i) {
        lines.push_back("nothing here " + std::to_string(i));
    }
    std::vector<int> progress;
    update::UpdateCallbacks callbacks;
    callbacks.progress = [&](int passes) { progress.push_back(passes); };
    EXPECT_THROW(update::rebuildFullOut(fx.db().db(), joined(lines), options(), callbacks),
                 update::NoPatchEntries);
    EXPECT_EQ(progress, (std::vector<int>{100, 200}));
    const QStringList rows = tableText(fx.db().db(), table::FullOut);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("KEEP|1|A| |RELEASED|")));
}

// A patch past the old 100,000-pass bound is imported like any other: a table missing it
// would let every check pass over it.
TEST(UpdateRun, ReadsTheWholeDocument) {
    FixtureDb fx;
    std::vector<std::string> lines{kDateLine};
    for (const std::string n : {"100", "200"}) {
        const auto e = entry(n, "Fault " + n);
        lines.insert(lines.end(), e.begin(), e.end());
    }
    // 150,000 filler lines put entry 300 past 100,000 passes; it must still be stored, making 3
    // records.
    lines.insert(lines.end(), 150000, "no entry");
    const auto last = entry("300", "Far down the document");
    lines.insert(lines.end(), last.begin(), last.end());
    const auto outcome = update::rebuildFullOut(fx.db().db(), joined(lines), options(), {});
    EXPECT_EQ(outcome.recordsStored, 3);
    const QStringList rows = tableText(fx.db().db(), table::FullOut);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[3].startsWith(QStringLiteral("300|"))) << rows[3].toStdString();
}

// Runaway input is refused whole: the table stays as it was, and the message names the limit.
TEST(UpdateRun, MoreEntriesThanTheLimitAreRefusedWhole) {
    // The same checks for the old and the current document format, each generated from the demo
    // data.
    for (const bool old : {false, true}) {
        SCOPED_TRACE(old ? "old document" : "current document");
        const QString table = old ? table::OldFullOut : table::FullOut;
        const QByteArray doc =
            old ? demo::generateOldPatchDocument(12, 7) : demo::generatePatchDocument(12, 7);
        const auto rebuild = [&](Database& db, const update::UpdateOptions& o) {
            const std::string_view text(doc.constData(), static_cast<size_t>(doc.size()));
            return old ? update::rebuildOldFullOut(db, text, o, {})
                       : update::rebuildFullOut(db, text, o, {});
        };
        // The old document drops its export entries: the limit counts the imported ones.
        int entries = 0;
        {
            FixtureDb probe;
            entries = rebuild(probe.db().db(), options()).recordsStored;
        }
        // A limit equal to the stored count lets the run through; one below it must refuse the run
        // and leave the KEEP row alone.
        for (const int limit : {entries, entries - 1}) {
            FixtureDb fx;
            fx.add(table, {{field::PatchNumber, "KEEP"}, {field::Description, "kept"}});
            const QStringList before = tableText(fx.db().db(), table);
            update::UpdateOptions limited = options();
            limited.maxEntries = limit;
            if (limit == entries) {
                EXPECT_EQ(rebuild(fx.db().db(), limited).recordsStored, entries);
                continue;
            }
            try {
                rebuild(fx.db().db(), limited);
                ADD_FAILURE() << "not refused";
            } catch (const update::DocumentTooLarge& e) {
                EXPECT_EQ(e.message(),
                          QStringLiteral("The document holds more than %1 patch entries, the "
                                         "most the update takes; nothing was imported.")
                              .arg(limit));
            }
            // Reached only after a refusal: the table must match its state before the run.
            EXPECT_EQ(tableText(fx.db().db(), table), before);
        }
    }
    // The message for kMaxEntries formats the count with digit grouping.
    EXPECT_EQ(update::DocumentTooLarge::entries(update::kMaxEntries).message(),
              QStringLiteral("The document holds more than 10,000,000 patch entries, the most "
                             "the update takes; nothing was imported."));
}

// A document over 1 GiB is refused before a byte of it is read. (A sparse file: it takes no
// room on the disk.)
TEST(UpdateRun, ADocumentOverOneGibIsRefusedUnread) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("huge.out"));
    QFile huge(path);
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // One byte past kMaxDocumentBytes; resize extends the file without writing data, and
    // readPatchDocument must refuse it by its size.
    ASSERT_TRUE(huge.resize(update::kMaxDocumentBytes + 1));
    huge.close();
    try {
        update::readPatchDocument(path);
        ADD_FAILURE() << "not refused";
    } catch (const update::DocumentTooLarge& e) {
        EXPECT_EQ(e.message(), QStringLiteral("The document '%1' is larger than 1 GiB, the most "
                                              "the update reads; nothing was imported.")
                                   .arg(path));
    }
}

TEST(UpdateRun, EndingTheRunOnAnErrorKeepsTheOldTable) {
    FixtureDb fx;
    fx.addPatch(patchRow("KEEP", "the old table"));
    const QStringList before = tableText(fx.db().db(), table::FullOut);
    // An entry cut short by the end of the document: its missing lines are errors.
    std::string doc = document({"100"}) + placed({{2, "999"}, {9, "RELEASED"}}) + "\r\n";
    std::vector<QString> errors;
    update::UpdateCallbacks callbacks;
    // Returning false ends the run: UpdateAborted is thrown after the one kInputPastEnd error, and
    // the table keeps its earlier rows.
    callbacks.error = [&](const QString& m) {
        errors.push_back(m);
        return false;
    };
    EXPECT_THROW(update::rebuildFullOut(fx.db().db(), doc, options(), callbacks),
                 update::UpdateAborted);
    EXPECT_EQ(errors, std::vector<QString>{update::kInputPastEnd});
    EXPECT_EQ(tableText(fx.db().db(), table::FullOut), before);

    // Passed over, the short entry is kept with its missing lines empty.
    callbacks.error = [&](const QString&) { return true; };
    const auto outcome = update::rebuildFullOut(fx.db().db(), doc, options(), callbacks);
    EXPECT_EQ(outcome.recordsStored, 2);
    EXPECT_TRUE(
        tableText(fx.db().db(), table::FullOut).last().startsWith(QStringLiteral("999|<null>|")));
}

// The entries are read on a thread of their own; the caller still hears of every hundredth
// pass, in order, with how far the document had been read at that pass, as the scan itself
// reports it.
TEST(UpdateRun, ProgressArrivesAsTheScanReportsIt) {
    const QByteArray doc = demo::generatePatchDocument(2000, 5);
    const std::string_view bytes(doc.constData(), static_cast<size_t>(doc.size()));
    std::vector<std::pair<int, size_t>> expected;
    {
        // A reference run of DocumentScan alone, recording at each progress call the pass count
        // and how many bytes the scan had read.
        update::DocumentScan scan(bytes);
        scan.setProgress([&](int passes) { expected.emplace_back(passes, scan.bytesRead()); });
        update::ScanEntry entry;
        while (scan.nextEntry(entry)) {
        }
    }
    // Enough progress calls that the order and byte counts are really compared.
    ASSERT_GT(expected.size(), 20u);

    FixtureDb fx;
    std::vector<std::pair<int, size_t>> seen;
    update::UpdateCallbacks callbacks;
    // Each progress call adds an entry with 0 bytes, and the documentRead call that follows fills
    // in the bytes read. So documentRead must come after a progress call, and it must give the
    // whole document's size as the total.
    callbacks.progress = [&](int passes) { seen.emplace_back(passes, 0); };
    callbacks.documentRead = [&](size_t read, size_t total) {
        ASSERT_FALSE(seen.empty());
        seen.back().second = read;
        EXPECT_EQ(total, bytes.size());
    };
    const auto outcome = update::rebuildFullOut(fx.db().db(), bytes, options(), callbacks);
    // The same passes in the same order, with the same byte counts, as the scan alone.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(outcome.recordsStored, 2000);
}

// A callback that throws ends the run at once, with the reading thread still ahead of it:
// the table stays as it was and the next run goes through.
TEST(UpdateRun, ACallbackThatThrowsEndsTheRunAndKeepsTheTable) {
    const QByteArray doc = demo::generatePatchDocument(5000, 6);
    const std::string_view bytes(doc.constData(), static_cast<size_t>(doc.size()));
    FixtureDb fx;
    fx.addPatch(patchRow("KEEP", "the old table"));
    const QStringList before = tableText(fx.db().db(), table::FullOut);
    update::UpdateCallbacks callbacks;
    // Throws at pass 300, while the reading thread may already be further ahead.
    callbacks.progress = [](int passes) {
        if (passes == 300) {
            throw std::runtime_error("stopped");
        }
    };
    EXPECT_THROW(update::rebuildFullOut(fx.db().db(), bytes, options(), callbacks),
                 std::runtime_error);
    // The throw must leave the table unchanged and no transaction open on the connection.
    EXPECT_EQ(tableText(fx.db().db(), table::FullOut), before);
    EXPECT_FALSE(fx.db().db().inTransaction());

    // A run after the throw goes through: 5000 records plus the summary row make 5001 rows.
    const auto outcome = update::rebuildFullOut(fx.db().db(), bytes, options(), {});
    EXPECT_EQ(outcome.recordsStored, 5000);
    EXPECT_EQ(fx.db().rowCount(table::FullOut), 5001);
}

TEST(UpdateRun, OldDocumentWithoutDateLeavesItsTableUntouched) {
    FixtureDb fx;
    fx.add(table::OldFullOut, {{field::PatchNumber, "OLD"}, {field::Description, "kept"}});
    // Five lines and no date line: the run is aborted, and the OLD row remains the table's only
    // row.
    const std::string doc = joined({"no date", "here", "at", "all", "more"});
    EXPECT_THROW(update::rebuildOldFullOut(fx.db().db(), doc, {}, {}), update::UpdateAborted);
    EXPECT_EQ(fx.db().rowCount(table::OldFullOut), 1);
}

TEST(UpdateRun, OldDocumentRebuildsItsTable) {
    FixtureDb fx;
    const QByteArray doc = demo::generateOldPatchDocument(40, 7);
    const auto outcome = update::rebuildOldFullOut(
        fx.db().db(), std::string_view(doc.constData(), doc.size()), {}, {});
    // Not every generated entry becomes a record; the table holds the records plus the summary
    // row.
    EXPECT_GT(outcome.recordsStored, 20);
    EXPECT_EQ(fx.db().rowCount(table::OldFullOut), outcome.recordsStored + 1);
    EXPECT_TRUE(tableText(fx.db().db(), table::OldFullOut)
                    .first()
                    .startsWith(QStringLiteral(
                        "<null>|<null>|<null>|<null>|Data obtained from full.out dated ")));
}

// The same document with another date in its date line, so its summary record differs.
QByteArray redated(QByteArray doc) {
    // Finds the first "501", steps back to the start of its line and overwrites the 8 characters
    // at offset 11, where column 12 begins in a line laid out like kDateLine; "12/03/24" there
    // would become "01/01/99".
    const qsizetype dateLine = doc.indexOf("501");
    const qsizetype lineStart = doc.lastIndexOf('\n', dateLine) + 1;
    doc.replace(lineStart + 11, 8, "01/01/99");
    return doc;
}

// A run killed part-way through must leave the previous table and change set whole, whether
// it was filling a fresh table (the old one small) or rewriting rows in place (the old one
// holding nearly the same rows).
TEST(UpdateRun, KilledRunLeavesBothTablesWhole) {
    // A document large enough that the import is still writing when it is killed.
    const QByteArray big = demo::generatePatchDocument(60000, 3);
    struct Scenario {
        const char* what;
        QByteArray before;
        QByteArray imported;
    };
    // In the first scenario the import fills a table that held 3 entries. In the second it
    // rewrites nearly every row from the same large document, changed only in its date.
    const std::vector<Scenario> scenarios = {
        {"fresh table", QByteArray::fromStdString(document({"1", "2", "3"})), big},
        {"rewritten in place", big, redated(big)},
    };
    for (const Scenario& scenario : scenarios) {
        FixtureDb fx;
        // 50 rows before the first rebuild, which replaces them.
        for (int i = 0; i < 50; ++i) {
            fx.addPatch(patchRow(QString::number(i), QStringLiteral("before")));
        }
        update::rebuildFullOut(fx.db().db(),
                               std::string_view(scenario.before.constData(),
                                                static_cast<size_t>(scenario.before.size())),
                               options(), {});
        const QStringList before = tableText(fx.db().db(), table::FullOut);
        const QStringList changesBefore = tableText(fx.db().db(), table::LastUpdateChanges);
        // The first rebuild leaves a change set and one update history row, so the killed run has
        // earlier records in those tables to keep.
        ASSERT_GT(changesBefore.size(), 1);
        const QStringList updatesBefore = tableText(fx.db().db(), table::UpdateHistory);
        const QStringList historyBefore = tableText(fx.db().db(), table::ChangeHistory);
        ASSERT_EQ(updatesBefore.size(), 1);
        fx.close();
        const QString docPath = fx.dir() + QStringLiteral("/big.out");
        {
            QFile f(docPath);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(scenario.imported);
        }
        // SQLite's rollback journal beside the database file; its appearance shows the import has
        // begun writing.
        const QString journal = fx.path() + QStringLiteral("-journal");
        // Timed from the moment the run starts writing, so a faster or slower machine still
        // kills it while it writes.
        for (int delayMs : {0, 30, 100}) {
            QProcess cli;
            auto env = QProcessEnvironment::systemEnvironment();
            // The program gets the fixture's database password from the environment.
            env.insert(QStringLiteral("WENDLE_DB_PASSWORD"), FixtureDb::kPassword);
            cli.setProcessEnvironment(env);
            cli.start(QStringLiteral(WENDLE_CLI_PATH),
                      {QStringLiteral("--db"), fx.path(), QStringLiteral("import"), docPath});
            ASSERT_TRUE(cli.waitForStarted());
            QElapsedTimer waited;
            waited.start();
            // Waits until the journal appears, the process ends, or 20 seconds pass, whichever
            // comes first.
            while (!QFileInfo::exists(journal) && cli.state() == QProcess::Running &&
                   waited.elapsed() < 20000) {
                QThread::usleep(500);
            }
            QThread::msleep(static_cast<unsigned long>(delayMs));
            // If the import had already finished, the kill would test nothing, so the run must
            // still be going.
            ASSERT_EQ(cli.state(), QProcess::Running)
                << scenario.what << ": the import ended before it could be killed, " << delayMs
                << " ms";
            ::kill(static_cast<pid_t>(cli.processId()), SIGKILL);
            // After SIGKILL the import can neither commit nor clean up. The tables read back must
            // equal those before the run, as SQLite rolls back a leftover journal when the
            // database is next opened.
            cli.waitForFinished();
            EXPECT_EQ(tableText(fx.db().db(), table::FullOut), before)
                << scenario.what << ", killed after " << delayMs << " ms";
            EXPECT_EQ(tableText(fx.db().db(), table::LastUpdateChanges), changesBefore)
                << scenario.what << ", killed after " << delayMs << " ms";
            EXPECT_EQ(tableText(fx.db().db(), table::UpdateHistory), updatesBefore)
                << scenario.what << ", killed after " << delayMs << " ms";
            EXPECT_EQ(tableText(fx.db().db(), table::ChangeHistory), historyBefore)
                << scenario.what << ", killed after " << delayMs << " ms";
            fx.close();
        }
    }
}
