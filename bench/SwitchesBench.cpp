// The register of switches: 200 listings of 2,000 patch lines each against the 25,000-patch
// table. BM_SwitchesProcess times a whole `wendle-cli switches FOLDER` (start, opening the
// database, every listing, the TSV); the target is below 1 s. BM_SwitchesRegister times the
// same work inside this process, without the start and the open. Run alone:
//   build/bench/wendle_bench --benchmark_filter=Switches
#include <benchmark/benchmark.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <random>

#include "BenchDatabase.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "switches/SwitchRegister.h"

using wendle::database::Database;
using wendle::database::quoteIdentifier;
using wendle::database::Statement;
using wendle::lists::CheckOptions;
using wendle::platform::writeFileBytes;
namespace field = wendle::database::field;
namespace fixedpath = wendle::platform::fixedpath;
namespace table = wendle::database::table;

using namespace wendle;

namespace {

constexpr int kListings = 200;
constexpr int kLinesPerListing = 2000;
constexpr double kTargetSeconds = 1.0;

// The folder of listings, made once: each listing a random choice of the table's patches with
// random fitted issues, so that every kind of finding occurs.
QString listingsFolder() {
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        made = true;
        std::vector<QByteArray> numbers;
        Statement st(
            bench::filledDatabase().db(),
            QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                .arg(quoteIdentifier(field::PatchNumber), quoteIdentifier(table::FullOut)));
        while (st.step()) {
            const QByteArray number = st.text(0).toLatin1();
            if (!number.isEmpty() && number.size() <= 5) {
                numbers.push_back(number.rightJustified(5, '0'));
            }
        }
        std::mt19937 random(7);
        for (int i = 0; i < kListings; ++i) {
            QByteArray listing = "LPAT\r\nSwitch " + QByteArray::number(i) + "\r\n\r\n\r\n\r\n";
            for (int line = 0; line < kLinesPerListing; ++line) {
                const QByteArray& number = numbers[random() % numbers.size()];
                const QByteArray issue = QByteArray::number(int(random() % 9) + 1);
                listing += number + " " + issue.rightJustified(2, ' ') + " A  fitted 12/03/24\r\n";
            }
            writeFileBytes(
                dir.filePath(QStringLiteral("switch%1.txt").arg(i, 3, 10, QLatin1Char('0'))),
                listing);
        }
    }
    return dir.path();
}

void BM_SwitchesProcess(benchmark::State& state) {
    const QString folder = listingsFolder();
    const QString db = bench::closedDatabasePath();
    QStringList env = QProcess::systemEnvironment();
    env << QStringLiteral("WENDLE_DB_PASSWORD=") + bench::kPassword;
    QTemporaryDir home;  // no settings file of the user's is read
    env << QStringLiteral("XDG_CONFIG_HOME=") + home.path();
    int rows = 0;
    for (auto _ : state) {
        QProcess cli;
        cli.setEnvironment(env);
        cli.start(QStringLiteral(WENDLE_CLI_PATH),
                  {QStringLiteral("--db"), db, QStringLiteral("switches"), folder});
        cli.waitForFinished(-1);
        if (cli.exitStatus() != QProcess::NormalExit || cli.exitCode() > 1) {
            state.SkipWithError(cli.readAllStandardError().constData());
            return;
        }
        rows = int(cli.readAllStandardOutput().count('\n')) - 1;
    }
    state.counters["switches"] = rows;
    state.counters["target_s"] = kTargetSeconds;
}
BENCHMARK(BM_SwitchesProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

void BM_SwitchesRegister(benchmark::State& state) {
    const QString folder = listingsFolder();
    Database& db = bench::filledDatabase().db();
    const CheckOptions options{QStringLiteral("help@example.com"), fixedpath::Report, nullptr};
    size_t rows = 0;
    for (auto _ : state) {
        switches::SwitchRegister reg(db, options);
        rows = reg.rows(switches::listingsIn(folder))->size();
    }
    state.counters["switches"] = double(rows);
}
BENCHMARK(BM_SwitchesRegister)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
