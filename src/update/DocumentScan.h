#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "database/PatchRecord.h"
#include "update/DocumentReader.h"

// The reading loop of the update: header, then one pass per body line examined, handing over
// each entry that is imported, one at a time as the caller asks for the next. The document
// is the whole file's bytes; lines end in CR LF, a lone LF or a lone CR.
namespace wendle::update {

inline constexpr int kProgressInterval = 100;

// The whole document is read: the pass count is bounded only by its lines, which the update
// keeps below 2^31 by refusing a document over 1 GiB.
struct ScanResult {
    int passes = 0;          // passes begun, including the one that found the end
    int records = 0;         // records handed to the caller
    int droppedEntries = 0;  // old document: export entries read but not imported
    // Entries the end of the document cut short. They are still built, with the missing
    // lines empty.
    int shortEntries = 0;
    // Lines read past the end of the document: by the header of a short document without a
    // date line, a short entry or a short "Patch  Overall" block. The run reports them.
    int missingLines = 0;
};

// One entry handed over: its four lines, and whether it carries a replacement.
struct ScanEntry {
    std::array<std::string_view, 4> lines;
    bool carriesReplacement = false;
};

using ProgressFn = std::function<void(int passes)>;
using StoreFn = std::function<void(const database::PatchRecord&)>;
using StoreOldFn = std::function<void(const database::OldPatchRecord&)>;
// An entry's four lines and whether it carries a replacement, for a caller that builds the
// record its own way.
using EntryFn =
    std::function<void(const std::array<std::string_view, 4>& lines, bool carriesReplacement)>;

class DocumentScan {
public:
    // Which document the body is read as: the current levels' or the old levels'.
    enum class Kind { Current, Old };

    // Reads the header at once, so the caller can write the summary record (and, for the old
    // document, decide whether to import at all) before any entry. The bytes must outlive
    // the scan. The caller may stop asking at any time; the scan holds nothing to undo.
    explicit DocumentScan(std::string_view document, Kind kind = Kind::Current);
    // The scan keeps a view of the document: a temporary would be gone before the loop runs.
    explicit DocumentScan(std::string&&, Kind = Kind::Current) = delete;

    const DocumentDate& date() const { return m_date; }
    Kind kind() const { return m_kind; }
    // How far the reading has come, in bytes of the document.
    size_t bytesRead() const { return m_position; }

    // Called with the pass count at passes 100, 200, 300, ... while entries are asked for.
    void setProgress(ProgressFn progress) { m_progress = std::move(progress); }
    // The next imported entry in document order; false at the end of the document. The old
    // document without a date line has none.
    bool nextEntry(ScanEntry& entry);
    // What the reading came to so far; final once nextEntry has said false.
    const ScanResult& result() const { return m_result; }

    // The whole reading from the start as the current document, handing each record to
    // store (progress as above).
    ScanResult run(const StoreFn& store, const ProgressFn& progress = {});
    // The same loop, handing over each entry's lines rather than its record.
    ScanResult runEntries(const EntryFn& entry, const ProgressFn& progress = {});

    // The same over the old-levels document. Without a date line it imports nothing and
    // returns at once: that document is only taken with its date.
    ScanResult runOld(const StoreOldFn& store, const ProgressFn& progress = {});

private:
    // Back to the body's first line, nothing read yet.
    void restart(Kind kind, ProgressFn progress);
    template <typename Build>
    ScanResult readAll(Kind kind, const ProgressFn& progress, Build build);

    bool atEnd() const { return m_position >= m_document.size(); }
    // The next line, or an empty one (counted as missing) at the end of the document.
    std::string_view readLine(int& missing);

    std::string_view m_document;
    size_t m_position = 0;
    size_t m_bodyStart = 0;
    DocumentDate m_date;
    int m_headerMissing = 0;
    Kind m_kind;
    ProgressFn m_progress;
    ScanResult m_result;
    bool m_finished = false;
};

}  // namespace wendle::update
