#include "update/DocumentScan.h"

#include <cstring>
#include <utility>

namespace wendle::update {
namespace {

// Length of the line at pos and where the next one begins.
struct LineSpan {
    size_t length;
    size_t next;
};

LineSpan lineAt(std::string_view doc, size_t pos) {
    const char* begin = doc.data() + pos;
    const size_t left = doc.size() - pos;
    // Two memchr sweeps beat one byte loop: find the LF, then any CR before it.
    const auto* lf = static_cast<const char*>(std::memchr(begin, '\n', left));
    const size_t lfAt = lf != nullptr ? static_cast<size_t>(lf - begin) : left;
    const auto* cr = static_cast<const char*>(std::memchr(begin, '\r', lfAt));
    if (cr != nullptr) {
        const size_t crAt = static_cast<size_t>(cr - begin);
        const bool crlf = lf != nullptr && crAt + 1 == lfAt;
        return {crAt, pos + crAt + (crlf ? 2 : 1)};
    }
    if (lf != nullptr) {
        return {lfAt, pos + lfAt + 1};
    }
    return {left, doc.size()};
}

}  // namespace

DocumentScan::DocumentScan(std::string_view document, Kind kind)
    : m_document(document), m_kind(kind) {
    std::array<std::string_view, 4> head;
    size_t count = 0;
    size_t pos = 0;
    while (count < head.size() && pos < m_document.size()) {
        const LineSpan span = lineAt(m_document, pos);
        head[count++] = m_document.substr(pos, span.length);
        pos = span.next;
    }
    m_date = finddocumentdate(std::span<const std::string_view>(head.data(), count));
    // The body begins after the consumed lines; those the document lacked were read past
    // its end.
    m_bodyStart = 0;
    for (int i = 0; i < m_date.linesPresent; ++i) {
        m_bodyStart = lineAt(m_document, m_bodyStart).next;
    }
    m_headerMissing = m_date.linesConsumed - m_date.linesPresent;
    restart(kind, {});
}

void DocumentScan::restart(Kind kind, ProgressFn progress) {
    m_kind = kind;
    m_progress = std::move(progress);
    m_position = m_bodyStart;
    m_result = ScanResult{};
    m_result.missingLines = m_headerMissing;
    m_finished = false;
    // The old document is only taken with its date: without one it has no entries at all.
    if (kind == Kind::Old && !m_date.found) {
        m_result.missingLines = 0;
        m_finished = true;
    }
}

std::string_view DocumentScan::readLine(int& missing) {
    if (atEnd()) {
        ++missing;
        return {};
    }
    const LineSpan span = lineAt(m_document, m_position);
    const std::string_view line = m_document.substr(m_position, span.length);
    m_position = span.next;
    return line;
}

bool DocumentScan::nextEntry(ScanEntry& entry) {
    while (!m_finished) {
        const int pass = ++m_result.passes;
        // The count is shown before the end test, as the user saw it: a document that ends
        // during pass 100 still shows 100.
        if (pass % kProgressInterval == 0 && m_progress) {
            m_progress(pass);
        }
        if (atEnd()) {
            m_finished = true;
            break;
        }
        const std::string_view statusLine = readLine(m_result.missingLines);
        const StatusLine status = m_kind == Kind::Old ? classifyOldStatusLine(statusLine)
                                                      : classifystatusline(statusLine);
        if (status.kind == LineKind::Skip) {
            continue;
        }
        const int missingBefore = m_result.missingLines;
        std::array<std::string_view, 4> lines{statusLine, {}, {}, {}};
        for (size_t i = 1; i < lines.size(); ++i) {
            lines[i] = readLine(m_result.missingLines);
        }
        // The pass that reads the last line is the last one.
        m_finished = atEnd();
        if (status.kind != LineKind::Entry) {
            continue;
        }
        if (m_result.missingLines != missingBefore) {
            ++m_result.shortEntries;
        }
        if (!status.imported) {
            ++m_result.droppedEntries;
            continue;
        }
        ++m_result.records;
        entry.lines = lines;
        entry.carriesReplacement = status.carriesReplacement;
        return true;
    }
    return false;
}

template <typename Build>
ScanResult DocumentScan::readAll(Kind kind, const ProgressFn& progress, Build build) {
    restart(kind, progress);
    ScanEntry entry;
    while (nextEntry(entry)) {
        build(entry);
    }
    m_progress = nullptr;  // the caller's, which may not outlive the call
    return m_result;
}

ScanResult DocumentScan::run(const StoreFn& store, const ProgressFn& progress) {
    return readAll(Kind::Current, progress, [&store](const ScanEntry& e) {
        store(buildpatchrecord(e.lines, e.carriesReplacement));
    });
}

ScanResult DocumentScan::runEntries(const EntryFn& entry, const ProgressFn& progress) {
    return readAll(Kind::Current, progress,
                   [&entry](const ScanEntry& e) { entry(e.lines, e.carriesReplacement); });
}

ScanResult DocumentScan::runOld(const StoreOldFn& store, const ProgressFn& progress) {
    return readAll(Kind::Old, progress, [&store](const ScanEntry& e) {
        store(buildOldPatchRecord(e.lines, e.carriesReplacement));
    });
}

}  // namespace wendle::update
