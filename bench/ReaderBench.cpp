/*
 * Times the reading side of an update over generated documents of 25,000 patches. It covers the
 * scan that builds current records, the scan that builds old ones, the read of the whole file from
 * disk, and the per-line status test on its own. Each benchmark takes its document from one shared
 * pair made before its timed loop. Each one reports bytes processed, so runs over documents of
 * different sizes can still be compared.
 */
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <string_view>

#include "demo/DemoData.h"
#include "platform/InputFile.h"
#include "platform/TextFile.h"
#include "update/DocumentReader.h"
#include "update/DocumentScan.h"

using wendle::database::OldPatchRecord;
using wendle::database::PatchRecord;
using wendle::platform::InputFile;
using wendle::platform::writeFileBytes;

using namespace wendle;

namespace {

// Both statics are set up on the first call whichever `old` is passed. That first call comes
// before every timed loop, so generating the documents is never timed.
const QByteArray& document(bool old) {
    static const QByteArray current = demo::generatePatchDocument(25000, 1);
    static const QByteArray previous = demo::generateOldPatchDocument(25000, 1);
    return old ? previous : current;
}

// The view borrows the array's bytes, so it is valid only while the array lives; the static
// documents outlive every use.
std::string_view bytes(const QByteArray& d) {
    return {d.constData(), static_cast<size_t>(d.size())};
}

// The whole reading loop of the update, records built and handed over but not stored.
void BM_ScanPatchDocument(benchmark::State& state) {
    const QByteArray& doc = document(false);
    for (auto _ : state) {
        // A new DocumentScan is made in every iteration, so its construction is timed along with
        // the scan.
        update::DocumentScan scan(bytes(doc));
        int records = 0;
        const update::ScanResult result = scan.run([&records](const PatchRecord& r) {
            // Touching each description keeps the record building from being optimised away.
            benchmark::DoNotOptimize(r.description.constData());
            ++records;
        });
        benchmark::DoNotOptimize(result.passes);
        // The count must equal the 25,000 the document was generated with; any other count marks
        // the run as failed.
        if (records != 25000) {
            state.SkipWithError("wrong record count");
        }
    }
    // Throughput is iterations times document size, so 10 iterations over a 5 MB document report
    // 50 MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.size());
}
BENCHMARK(BM_ScanPatchDocument)->Unit(benchmark::kMillisecond);

void BM_ScanOldPatchDocument(benchmark::State& state) {
    const QByteArray& doc = document(true);
    for (auto _ : state) {
        update::DocumentScan scan(bytes(doc));
        const update::ScanResult result = scan.runOld(
            [](const OldPatchRecord& r) { benchmark::DoNotOptimize(r.description.constData()); });
        benchmark::DoNotOptimize(result.records);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.size());
}
BENCHMARK(BM_ScanOldPatchDocument)->Unit(benchmark::kMillisecond);

// What the run pays before the scan: the document read whole from its file (in the page
// cache), as import and the Update item read it, and checked unchanged afterwards.
void BM_ReadDocumentFile(benchmark::State& state) {
    const QByteArray& doc = document(false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("fullyav.out"));
    // The file is written once, outside the timing, so each iteration pays only for opening it and
    // reading it whole.
    writeFileBytes(path, doc);
    for (auto _ : state) {
        const QByteArray read = InputFile(path).readAll();
        benchmark::DoNotOptimize(read.constData());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.size());
}
BENCHMARK(BM_ReadDocumentFile)->Unit(benchmark::kMillisecond);

// The status tests alone over every line: the part every line of the document pays.
void BM_ClassifyEveryLine(benchmark::State& state) {
    const QByteArray& doc = document(false);
    const std::string_view all = bytes(doc);
    for (auto _ : state) {
        int entries = 0;
        size_t pos = 0;
        // Splits on '\n' and drops one trailing '\r', so "ab\r\ncd" yields "ab" and "cd". A final
        // '\n' leaves pos at the end, so no empty last line is classified.
        while (pos < all.size()) {
            size_t end = all.find('\n', pos);
            if (end == std::string_view::npos) {
                end = all.size();
            }
            std::string_view line = all.substr(pos, end - pos);
            if (line.ends_with('\r')) {
                line.remove_suffix(1);
            }
            // The comparison's true or false adds 1 or 0.
            entries += update::classifystatusline(line).kind == update::LineKind::Entry;
            pos = end + 1;
        }
        benchmark::DoNotOptimize(entries);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * doc.size());
}
BENCHMARK(BM_ClassifyEveryLine)->Unit(benchmark::kMillisecond);

}  // namespace
