#pragma once

#include <QString>
#include <array>
#include <span>
#include <string_view>

#include "database/PatchRecord.h"

// The vendor's patch document ("full.out") as text: where the date stands, which lines begin
// an entry, and how an entry's four lines become a record. Lines are the raw Windows-1252
// bytes of one line without its ending. Columns are 1-based byte positions; a field beyond
// the end of a line is empty or shortened. Fields are sliced from the bytes first and decoded
// afterwards; trimming removes spaces only. Nothing here validates or fails.
namespace wendle::database {
class RowValues;
}  // namespace wendle::database

namespace wendle::update {

struct DocumentDate {
    bool found = false;
    int dateLine = 0;       // 1-based index of the date line; 0 without one
    QString date;           // columns 12-19 of the date line, untrimmed (shorter if the line is)
    int linesConsumed = 4;  // the date line's index, or 4 without a date line
    // How many of the consumed lines the document really had. Only a document of fewer than
    // four lines without a date line has fewer: the rest were read past its end, and its
    // body is empty.
    int linesPresent = 0;
};

// Looks at most at the first four lines for the first one containing "501".
DocumentDate finddocumentdate(std::span<const std::string_view> lines);

enum class LineKind {
    Skip,         // no status test passed: the line is passed over on its own
    Entry,        // a status line: it and the three lines after it form one entry
    HeaderBlock,  // "Patch  Overall": skipped together with the three lines after it
};

struct StatusLine {
    LineKind kind = LineKind::Skip;
    bool carriesReplacement = false;  // OBSOLETE, S/C and W/D entries
    bool imported = true;             // entries only: false for the old document's export entries
};

// The status tests of the current document, in their order.
StatusLine classifystatusline(std::string_view line);
// The same for the old-levels document, with its own columns; its EX-UNTR, EXPORT and EX-LIM
// entries are read but not imported.
StatusLine classifyOldStatusLine(std::string_view line);

// One entry's four lines as a FULL OUT record. Missing lines may be passed as empty.
database::PatchRecord buildpatchrecord(const std::array<std::string_view, 4>& lines,
                                       bool carriesReplacement);
// The same entry's values in fullOutFields() order, as fullOutValues() would give them for
// that record, encoded for the engine without building the record: the update's own path.
void buildPatchRow(const std::array<std::string_view, 4>& lines, bool carriesReplacement,
                   database::RowValues& row);
// One entry of the old-levels document as an OLD FULL OUT record.
database::OldPatchRecord buildOldPatchRecord(const std::array<std::string_view, 4>& lines,
                                             bool carriesReplacement);

}  // namespace wendle::update
