#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

#include "BenchDatabase.h"
#include "browser/SearchFilter.h"
#include "database/DataSource.h"
#include "database/JetLike.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "database/TableWriter.h"
#include "old/StatusLookup.h"
#include "update/DocumentReader.h"
#include "update/DocumentScan.h"
#include "update/UpdateRun.h"

using wendle::browser::SearchFilter;
using wendle::database::containsPattern;
using wendle::database::Database;
using wendle::database::DataSource;
using wendle::database::fullOutFields;
using wendle::database::fullOutValues;
using wendle::database::JetPattern;
using wendle::database::likeCondition;
using wendle::database::PatchDatabase;
using wendle::database::PatchRecord;
using wendle::database::Query;
using wendle::database::quoteIdentifier;
using wendle::database::quoteIdentifiers;
using wendle::database::Statement;
using wendle::database::TableWriter;
using wendle::database::Transaction;
using wendle::old::statusLookupQuery;
namespace field = wendle::database::field;
namespace table = wendle::database::table;

using namespace wendle;

namespace {

using bench::bytes;
using bench::document;
using bench::filledDatabase;
using bench::kPatches;

void BM_JetLikeMatch(benchmark::State& state) {
    struct Case {
        const char* pattern;
        const char* value;
    };
    static const Case cases[] = {
        {"*routing*",
         "A DPNSS trunk call drops after the routing table is changed on the console."},
        {"*R*", "R"},
        {"*[a-c]#*", "The console shows b7 after the first digit"},
        {"***", "anything at all"},
    };
    const Case& c = cases[state.range(0)];
    const JetPattern pattern(QString::fromLatin1(c.pattern));
    const std::string_view value(c.value);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pattern.matches(value));
    }
    state.SetLabel(c.pattern);
}
BENCHMARK(BM_JetLikeMatch)->DenseRange(0, 3);

// The contains test over every description of a 25,000-row table.
void BM_ContainsScan(benchmark::State& state) {
    Database& db = filledDatabase().db();
    Statement st(
        db, QStringLiteral("SELECT count(*) FROM %1 WHERE %2")
                .arg(quoteIdentifier(table::FullOut),
                     likeCondition(QStringLiteral("?1"), quoteIdentifier(field::Description))));
    for (auto _ : state) {
        st.reset();
        st.bind(1, containsPattern(QStringLiteral("routing")));
        st.step();
        benchmark::DoNotOptimize(st.int64(0));
    }
    state.SetItemsProcessed(state.iterations() * kPatches);
}
BENCHMARK(BM_ContainsScan)->Unit(benchmark::kMillisecond);

// Search Database: the statement, the refresh and the move to the last row for the count.
void BM_SearchDatabase(benchmark::State& state) {
    Database& db = filledDatabase().db();
    DataSource data1(db, QStringLiteral("Data1"));
    SearchFilter filter;
    if (state.range(0) == 1) {
        filter.setSearchText(QStringLiteral("console"));
        filter.selectLevel(16);
        filter.toggleStatus(0);
    }
    for (auto _ : state) {
        data1.setRecordSource(filter.searchQuery());
        data1.refresh();
        if (data1.recordCount() > 0) {
            data1.moveLast();
            data1.moveFirst();
            benchmark::DoNotOptimize(data1.field(field::PatchNumber));
        }
    }
    state.counters["rows"] = data1.recordCount();
    state.counters["result_bytes"] = static_cast<double>(data1.recordCount() * sizeof(int64_t));
    state.SetLabel(state.range(0) == 0 ? "default filter" : "text, level and status");
}
BENCHMARK(BM_SearchDatabase)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The old window's status lookup, run on every move: three containment tests over FULL OUT,
// which no index can serve, for a patch from the middle of the table.
void BM_OldStatusLookup(benchmark::State& state) {
    Database& db = filledDatabase().db();
    Statement pick(db,
                   QStringLiteral("SELECT %1 FROM %2 WHERE %3 IS NOT NULL ORDER BY rowid "
                                  "LIMIT 1 OFFSET 12000")
                       .arg(quoteIdentifiers({field::PatchNumber, field::Class, field::Issue}),
                            quoteIdentifier(table::FullOut), quoteIdentifier(field::PatchNumber)));
    pick.step();
    const Query q = statusLookupQuery(pick.text(0), pick.text(1), pick.text(2));
    DataSource data2(db, QStringLiteral("Data2"));
    for (auto _ : state) {
        data2.setRecordSource(q);
        data2.refresh();
        benchmark::DoNotOptimize(data2.field(field::Status));
    }
    state.counters["rows"] = data2.recordCount();
}
BENCHMARK(BM_OldStatusLookup)->Unit(benchmark::kMillisecond);

// The next issue of the document: every 40th entry gains or loses its recommended mark and
// every 97th is made obsolete, as a real update changes a few hundred patches.
QByteArray nextIssue(const QByteArray& doc) {
    QList<QByteArray> lines = doc.split('\n');
    int entries = 0;
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QByteArray& line = lines[i];
        const std::string_view text(line.constData(),
                                    static_cast<size_t>(line.size() - (line.endsWith('\r'))));
        if (update::classifystatusline(text).kind != update::LineKind::Entry) {
            continue;
        }
        ++entries;
        if (entries % 40 == 0 && !lines[i + 1].isEmpty()) {
            lines[i + 1][0] = lines[i + 1][0] == 'R' ? ' ' : 'R';
        }
        if (entries % 97 == 0 && line.size() > 17) {
            line.replace(8, 9, "OBSOLETE ");
        }
        i += 3;
    }
    return lines.join('\n');
}

// Replacing a full table of 25,000 patches, change set included, as every update after the
// first does: the two issues of the document take turns, so each run has changes to record.
void BM_ReplaceFullTable(benchmark::State& state) {
    QTemporaryDir dir;
    auto db =
        PatchDatabase::create(dir.filePath(QStringLiteral("import.db")), QStringLiteral("pw"));
    static const QByteArray next = nextIssue(document());
    update::rebuildFullOut(db->db(), bytes(document()), {}, {});
    bool even = false;
    int changes = 0;
    for (auto _ : state) {
        even = !even;
        const auto outcome =
            update::rebuildFullOut(db->db(), bytes(even ? next : document()), {}, {});
        changes = 0;
        for (int count : outcome.changes->byKind) {
            changes += count;
        }
    }
    state.counters["changes"] = changes;
    state.SetItemsProcessed(state.iterations() * kPatches);
}
BENCHMARK(BM_ReplaceFullTable)->Unit(benchmark::kMillisecond);

// The bare engine as its shell does it: the same rows as INSERT statements in one
// transaction, into an empty table of a new encrypted database. The open, with its key
// derivation, is left out, as it is from the import above.
void BM_BareEngineInsert(benchmark::State& state) {
    static const std::vector<std::string> statements = [] {
        std::vector<std::string> out;
        const auto quoted = [](const QString& v) {
            if (v.isEmpty()) {
                return QStringLiteral("NULL");
            }
            QString q = v;
            q.replace(QLatin1Char('\''), QStringLiteral("''"));
            return QLatin1Char('\'') + q + QLatin1Char('\'');
        };
        update::DocumentScan scan(bytes(document()));
        scan.run([&](const PatchRecord& r) {
            QStringList values;
            for (const QString& v : fullOutValues(r)) {
                values << quoted(v);
            }
            out.push_back(("INSERT INTO 'FULL OUT' VALUES(" + values.join(QLatin1Char(',')) + ");")
                              .toStdString());
        });
        return out;
    }();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto db = PatchDatabase::create(dir.filePath(QStringLiteral("bare%1.db").arg(++round)),
                                        QStringLiteral("pw"));
        state.ResumeTiming();
        db->db().exec("BEGIN");
        for (const std::string& sql : statements) {
            db->db().exec(sql.c_str());
        }
        db->db().exec("COMMIT");
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPatches);
}
BENCHMARK(BM_BareEngineInsert)->Unit(benchmark::kMillisecond);

void BM_InsertRowsOnly(benchmark::State& state) {
    QTemporaryDir dir;
    auto db =
        PatchDatabase::create(dir.filePath(QStringLiteral("insert.db")), QStringLiteral("pw"));
    // The same values, prepared beforehand, so only the engine's work is timed.
    std::vector<QStringList> rows;
    update::DocumentScan scan(bytes(document()));
    scan.run([&rows](const PatchRecord& r) { rows.push_back(fullOutValues(r)); });
    for (auto _ : state) {
        Transaction tx(db->db());
        db->db().exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table::FullOut));
        TableWriter writer(db->db(), table::FullOut, fullOutFields());
        for (const QStringList& row : rows) {
            writer.write(row);
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kPatches);
}
BENCHMARK(BM_InsertRowsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
