#include "update/DocumentScan.h"

#include <cstring>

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

DocumentScan::DocumentScan(std::string_view document) : m_document(document) {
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
    m_position = m_bodyStart;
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

int DocumentScan::countRemainingLines() const {
    int lines = 0;
    for (size_t pos = m_position; pos < m_document.size(); pos = lineAt(m_document, pos).next) {
        ++lines;
    }
    return lines;
}

template <typename Classify, typename Build>
ScanResult DocumentScan::loop(Classify classify, Build build, const ProgressFn& progress) {
    ScanResult result;
    result.missingLines = m_headerMissing;
    m_position = m_bodyStart;
    int lastShown = 0;
    for (int pass = 1; pass <= kMaxPasses; ++pass) {
        result.passes = pass;
        // The count is shown before the end test, as the user saw it: a document that ends
        // during pass 100 still shows 100.
        if (pass == lastShown + kProgressInterval) {
            lastShown = pass;
            if (progress) {
                progress(pass);
            }
        }
        if (atEnd()) {
            return result;
        }
        const std::string_view statusLine = readLine(result.missingLines);
        const StatusLine status = classify(statusLine);
        if (status.kind == LineKind::Skip) {
            continue;
        }
        const int missingBefore = result.missingLines;
        std::array<std::string_view, 4> lines{statusLine, {}, {}, {}};
        for (size_t i = 1; i < lines.size(); ++i) {
            lines[i] = readLine(result.missingLines);
        }
        if (status.kind == LineKind::Entry) {
            if (result.missingLines != missingBefore) {
                ++result.shortEntries;
            }
            if (status.imported) {
                build(lines, status.carriesReplacement);
                ++result.records;
            } else {
                ++result.droppedEntries;
            }
        }
        if (atEnd()) {
            return result;
        }
    }
    // The bound was reached; say so rather than pretend the document ended here.
    result.unreadLines = countRemainingLines();
    result.cutOff = result.unreadLines > 0;
    return result;
}

ScanResult DocumentScan::run(const StoreFn& store, const ProgressFn& progress) {
    return loop(
        classifystatusline,
        [&store](const std::array<std::string_view, 4>& lines, bool replacement) {
            store(buildpatchrecord(lines, replacement));
        },
        progress);
}

ScanResult DocumentScan::runEntries(const EntryFn& entry, const ProgressFn& progress) {
    return loop(classifystatusline, entry, progress);
}

ScanResult DocumentScan::runOld(const StoreOldFn& store, const ProgressFn& progress) {
    if (!m_date.found) {
        return {};
    }
    return loop(
        classifyOldStatusLine,
        [&store](const std::array<std::string_view, 4>& lines, bool replacement) {
            store(buildOldPatchRecord(lines, replacement));
        },
        progress);
}

}  // namespace wendle::update
