// Feeds arbitrary bytes to the document reader as a whole document. Besides crashes and
// address errors it traps on broken promises: field widths, level codes, the pass bound, and
// agreement with a plain reading loop over splitLines, and of the update's rows with the
// records.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "database/TableWriter.h"
#include "platform/TextFile.h"
#include "update/DocumentReader.h"
#include "update/DocumentScan.h"

using wendle::database::fullOutValues;
using wendle::database::OldPatchRecord;
using wendle::database::PatchRecord;
using wendle::database::RowValues;
using wendle::platform::splitLines;

using namespace wendle;
using namespace wendle::update;

namespace {

// Trapping, rather than returning, makes the fuzzer record the current input as a crash.
void require(bool ok) {
    if (!ok) {
        __builtin_trap();
    }
}

template <size_t N>
void requireCells(const std::array<QString, N>& levels) {
    // Every level cell must be empty or exactly one of the three one-letter codes.
    for (const QString& c : levels) {
        require(c.isEmpty() || c == QLatin1String("L") || c == QLatin1String("Y") ||
                c == QLatin1String("I"));
    }
}

// The row the update stores straight from the bytes holds the record's values.
void requireSameRow(const PatchRecord& record, const std::array<std::string_view, 4>& entry,
                    bool carriesReplacement) {
    // Static, so the two row buffers live on across fuzz runs.
    static RowValues fromRecord;
    static RowValues direct;
    fullOutValues(record, fromRecord);
    buildPatchRow(entry, carriesReplacement, direct);
    // The two rows must match in length and cell by cell.
    require(fromRecord.size() == direct.size());
    for (int i = 0; i < direct.size(); ++i) {
        require(fromRecord.at(i) == direct.at(i));
    }
}

// The loop as simply as it can be written, over lines split the shared way.
std::vector<PatchRecord> reference(std::string_view document) {
    const std::vector<std::string_view> lines = splitLines(document);
    const DocumentDate date = finddocumentdate(lines);
    std::vector<PatchRecord> out;
    // Entries start after the lines the date search reports as present, not after the lines it
    // consumed.
    size_t next = static_cast<size_t>(date.linesPresent);
    // Past the end, read yields an empty view, so an entry cut short still has four members: a
    // document ending on an entry's first line gets three empty lines.
    auto read = [&]() { return next < lines.size() ? lines[next++] : std::string_view(); };
    while (next < lines.size()) {
        const std::string_view first = read();
        const StatusLine s = classifystatusline(first);
        // A Skip line uses up one line; any other kind uses up four, and only an Entry turns them
        // into a record.
        if (s.kind == LineKind::Skip) {
            continue;
        }
        const std::array<std::string_view, 4> entry{first, read(), read(), read()};
        if (s.kind == LineKind::Entry) {
            out.push_back(buildpatchrecord(entry, s.carriesReplacement));
            requireSameRow(out.back(), entry, s.carriesReplacement);
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view document(reinterpret_cast<const char*>(data), size);
    DocumentScan scan(document);
    const DocumentDate& date = scan.date();
    if (date.found) {
        // With a date, it sits on one of the first four lines, and that line ends both the
        // consumed and the present count.
        require(date.dateLine >= 1 && date.dateLine <= 4);
        require(date.linesConsumed == date.dateLine && date.linesPresent == date.dateLine);
        require(date.date.size() <= 8);
    } else {
        // Without a date, four lines count as consumed even when the document has fewer.
        require(date.linesConsumed == 4 && date.linesPresent <= 4 && date.date.isEmpty());
    }

    std::vector<PatchRecord> records;
    const ScanResult result = scan.run([&records](const PatchRecord& r) {
        // Each field stays within its width, so no input can produce an overlong value.
        require(r.patchNumber.size() <= 5 && r.status.size() <= 9 && r.issue.size() <= 1 &&
                r.patchClass.size() <= 1 && r.recommended.size() <= 1 && r.product.size() <= 20);
        require(r.application.size() <= 4 * 32 + 3);
        require(r.description.size() <= 4 * 44 + 3 + 26);
        require(r.replacement.size() <= 38 && r.flags.size() <= 4 * 4 + 3);
        requireCells(r.levels);
        records.push_back(r);
    });
    // A pass yields at most one record, and the callback saw exactly the counted records.
    require(result.records <= result.passes);
    require(result.records == static_cast<int>(records.size()));
    // The scanner's records must equal the plain loop's, in order.
    require(records == reference(document));

    const ScanResult old = scan.runOld([](const OldPatchRecord& r) {
        require(r.product.isEmpty() || r.product == QLatin1String("NyvoL ") ||
                r.product == QLatin1String("Nyvo-S") || r.product == QLatin1String("NyvoL Nyvo-S"));
        requireCells(r.levels);
    });
    require(old.records <= old.passes);
    // The old reading finds records only in a document whose date was found.
    require(date.found || old.records == 0);
    return 0;
}
