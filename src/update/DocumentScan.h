#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "database/PatchRecord.h"
#include "update/DocumentReader.h"

// The reading loop of the update: header, then one pass per body line examined, handing each
// entry's record to the caller, who only stores it. The document is the whole file's bytes;
// lines end in CR LF, a lone LF or a lone CR.
namespace wendle::update {

inline constexpr int kMaxPasses = 100000;
inline constexpr int kProgressInterval = 100;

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
    // The pass bound was reached before the end of the document; unreadLines lines were
    // left unread and produced nothing.
    bool cutOff = false;
    int unreadLines = 0;
};

using ProgressFn = std::function<void(int passes)>;
using StoreFn = std::function<void(const PatchRecord&)>;
using StoreOldFn = std::function<void(const OldPatchRecord&)>;
// An entry's four lines and whether it carries a replacement, for a caller that builds the
// record its own way.
using EntryFn =
    std::function<void(const std::array<std::string_view, 4>& lines, bool carriesReplacement)>;

class DocumentScan {
public:
    // Reads the header at once, so the caller can write the summary record (and, for the old
    // document, decide whether to import at all) before any entry. The bytes must outlive
    // the scan. A store function may throw to end the run; the scan holds nothing to undo.
    explicit DocumentScan(std::string_view document);
    // The scan keeps a view of the document: a temporary would be gone before the loop runs.
    explicit DocumentScan(std::string&&) = delete;

    const DocumentDate& date() const { return m_date; }
    // How far the reading has come, in bytes of the document.
    size_t bytesRead() const { return m_position; }

    // The reading loop over FULL OUT entries. progress is called with the pass count at
    // passes 100, 200, 300, ...; store with each record, in document order.
    ScanResult run(const StoreFn& store, const ProgressFn& progress = {});
    // The same loop, handing over each entry's lines rather than its record.
    ScanResult runEntries(const EntryFn& entry, const ProgressFn& progress = {});

    // The same over the old-levels document. Without a date line it imports nothing and
    // returns at once: that document is only taken with its date.
    ScanResult runOld(const StoreOldFn& store, const ProgressFn& progress = {});

private:
    template <typename Classify, typename Build>
    ScanResult loop(Classify classify, Build build, const ProgressFn& progress);

    bool atEnd() const { return m_position >= m_document.size(); }
    // The next line, or an empty one (counted as missing) at the end of the document.
    std::string_view readLine(int& missing);
    int countRemainingLines() const;

    std::string_view m_document;
    size_t m_position = 0;
    size_t m_bodyStart = 0;
    DocumentDate m_date;
    int m_headerMissing = 0;
};

}  // namespace wendle::update
