#include <benchmark/benchmark.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "BenchDatabase.h"
#include "browser/SearchFilter.h"
#include "database/DataSource.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "lists/DataSourceResult.h"
#include "lists/ListFiles.h"
#include "lists/PatchListCheck.h"
#include "lists/PatchListPage.h"
#include "lists/TableLookup.h"
#include "platform/TextFile.h"

using wendle::browser::SearchFilter;
using wendle::database::Database;
using wendle::database::DataSource;
using wendle::database::quoteIdentifier;
using wendle::database::Statement;
using wendle::lists::checkListing;
using wendle::lists::CheckOptions;
using wendle::lists::CheckOutcome;
using wendle::lists::collectStatusList;
using wendle::lists::DataSourceResult;
using wendle::lists::fillPage;
using wendle::lists::kFirstPageNote;
using wendle::lists::listFileBytes;
using wendle::lists::RepeatRule;
using wendle::lists::TableLookup;
using wendle::platform::writeFileBytes;
namespace field = wendle::database::field;
namespace table = wendle::database::table;

using namespace wendle;

namespace {

constexpr int kListingLines = 2000;

// A switch listing of 2,000 lines: an LPAT block, then patch lines for patches of the
// table (numbers written in digits, zero-padded the switch's way) with assorted issues,
// and now and then a patch the table does not hold.
const QByteArray& listing() {
    static const QByteArray bytes = [] {
        QByteArray out = "LPAT\r\nPATCH ISS C STATUS\r\n----- --- - ------\r\n\r\n";
        const QString numberField = quoteIdentifier(field::PatchNumber);
        Statement st(bench::filledDatabase().db(),
                     QStringLiteral("SELECT %1 FROM %2 WHERE %1 NOT GLOB '*[^0-9]*' ORDER BY rowid")
                         .arg(numberField, quoteIdentifier(table::FullOut)));
        int line = 4;
        while (line < kListingLines && st.step()) {
            const QByteArray number =
                line % 50 == 0 ? QByteArray("99999") : st.text(0).toLatin1().rightJustified(5, '0');
            const QByteArray issue = QByteArray::number(line % 9 + 1).rightJustified(2, ' ');
            out += number + " " + issue + " A  fitted 12/03/24\r\n";
            ++line;
        }
        return out;
    }();
    return bytes;
}

QString writeListing(QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("switch.lis"));
    writeFileBytes(path, listing());
    return path;
}

// The check in process: the one pass over FULL OUT and the 2,000 lines.
void BM_CheckListing(benchmark::State& state) {
    Database& db = bench::filledDatabase().db();
    const CheckOptions options{QStringLiteral("help@example.com"),
                               QStringLiteral("c:\\patchlst.txt"), nullptr};
    int findings = 0;
    for (auto _ : state) {
        TableLookup lookup(db);
        const CheckOutcome outcome = checkListing(bench::bytes(listing()), lookup, options);
        findings = outcome.ok + outcome.update + outcome.withdrawn + outcome.higherIssue;
        benchmark::DoNotOptimize(outcome.report.size());
    }
    state.counters["findings"] = findings;
    state.SetItemsProcessed(state.iterations() * kListingLines);
}
BENCHMARK(BM_CheckListing)->Unit(benchmark::kMillisecond);

// Runs wendle-cli to its end; its exit status must be one of those the command gives.
void runCli(benchmark::State& state, const QStringList& args) {
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("WENDLE_DB_PASSWORD"), bench::kPassword);
    cli.setProcessEnvironment(env);
    cli.setStandardOutputFile(QProcess::nullDevice());
    cli.start(QStringLiteral(WENDLE_CLI_PATH),
              QStringList{QStringLiteral("--db"), bench::closedDatabasePath()} << args);
    if (!cli.waitForFinished(60000) || cli.exitCode() > 1) {
        state.SkipWithError(cli.readAllStandardError().constData());
    }
}

// The whole `wendle-cli check` process: start, open and key the database, read the table
// once, check 2,000 lines, write the report.
void BM_CheckProcess(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = writeListing(dir);
    bench::closedDatabasePath();
    for (auto _ : state) {
        runCli(state, {QStringLiteral("check"), path});
    }
}
BENCHMARK(BM_CheckProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

// A list over a result of all 25,000 patches: the search that gives it, then what the
// window does with it: the first page, and the status file of the first 100 rows.
void BM_ListResult(benchmark::State& state) {
    DataSource data1(bench::filledDatabase().db(), QStringLiteral("Data1"));
    const SearchFilter filter;
    DataSourceResult result(data1, {});
    qsizetype fileBytes = 0;
    for (auto _ : state) {
        data1.setRecordSource(filter.searchQuery());
        data1.refresh();
        data1.moveLast();
        data1.moveFirst();
        benchmark::DoNotOptimize(fillPage(result, kFirstPageNote).rows);
        result.moveFirst();
        fileBytes = listFileBytes(collectStatusList(result, RepeatRule::DropRepeats)).size();
    }
    state.counters["rows"] = data1.recordCount();
    state.counters["file_bytes"] = static_cast<double>(fileBytes);
}
BENCHMARK(BM_ListResult)->Unit(benchmark::kMillisecond);

// The whole `wendle-cli list` process over the same 25,000 rows.
void BM_ListProcess(benchmark::State& state) {
    bench::closedDatabasePath();
    for (auto _ : state) {
        runCli(state,
               {QStringLiteral("list"), QStringLiteral("--format"), QStringLiteral("status")});
    }
}
BENCHMARK(BM_ListProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
