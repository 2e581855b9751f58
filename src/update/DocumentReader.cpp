#include "update/DocumentReader.h"

#include <algorithm>

#include "database/TableWriter.h"
#include "database/WildcardTokens.h"
#include "platform/Cp1252.h"

using wendle::database::appendWildcardTokens;
using wendle::database::kFullOutPatchFields;
using wendle::database::OldPatchRecord;
using wendle::database::PatchRecord;
using wendle::database::RowValues;
using wendle::platform::fromCp1252;
namespace fullout = wendle::database::fullout;

namespace wendle::update {
namespace {

// Columns first..last (1-based, inclusive) of a line, as far as the line reaches.
std::string_view field(std::string_view line, size_t first, size_t last) {
    if (line.size() < first) {
        return {};
    }
    return line.substr(first - 1, last - first + 1);
}

std::string_view trimSpaces(std::string_view s) {
    const size_t begin = s.find_first_not_of(' ');
    if (begin == std::string_view::npos) {
        return {};
    }
    return s.substr(begin, s.find_last_not_of(' ') - begin + 1);
}

std::string_view trimmedField(std::string_view line, size_t first, size_t last) {
    return trimSpaces(field(line, first, last));
}

QString text(std::string_view bytes) { return fromCp1252(bytes); }

// Texts are assembled in a fixed buffer before they are decoded: the pieces are at most 44
// bytes wide, so nothing an entry can hold comes near its size.
class TextBuffer {
public:
    void clear() { m_size = 0; }
    void append(std::string_view s) {
        const size_t n = std::min(s.size(), m_data.size() - m_size);
        std::copy_n(s.data(), n, m_data.data() + m_size);
        m_size += n;
    }
    void append(char c) { append(std::string_view(&c, 1)); }
    std::string_view view() const { return {m_data.data(), m_size}; }

private:
    std::array<char, 512> m_data{};
    size_t m_size = 0;
};

// ---- status tests ----------------------------------------------------------------------

enum class Placement {
    AtColumn,    // the first occurrence begins exactly at the column
    FromColumn,  // the first occurrence begins at the column or later
    Anywhere,
};

struct StatusTest {
    std::string_view word;
    Placement placement;
    size_t column;
    LineKind kind;
    bool carriesReplacement;
    bool imported;
};

struct StatusLayout {
    std::span<const StatusTest> tests;
    size_t lastStatusColumn;
};

constexpr StatusTest kCurrentTests[] = {
    {"OBSOLETE", Placement::AtColumn, 9, LineKind::Entry, true, true},
    {"STALLED", Placement::FromColumn, 9, LineKind::Entry, false, true},
    {"EX-UNTR", Placement::AtColumn, 9, LineKind::Entry, false, true},
    {"EXPORT", Placement::AtColumn, 10, LineKind::Entry, false, true},
    {"EX-LIM", Placement::AtColumn, 10, LineKind::Entry, false, true},
    {"S/C", Placement::AtColumn, 11, LineKind::Entry, true, true},
    {"W/D", Placement::AtColumn, 11, LineKind::Entry, true, true},
    {"n/i", Placement::AtColumn, 11, LineKind::Entry, false, true},
    {"n/r", Placement::AtColumn, 11, LineKind::Entry, false, true},
    {"RELEASED", Placement::AtColumn, 9, LineKind::Entry, false, true},
    {"UNTRIED", Placement::AtColumn, 9, LineKind::Entry, false, true},
    {"LIMITED", Placement::AtColumn, 9, LineKind::Entry, false, true},
    {"RESTRCTD", Placement::AtColumn, 9, LineKind::Entry, false, true},
    {"Patch  Overall", Placement::AtColumn, 1, LineKind::HeaderBlock, false, true},
};

constexpr StatusTest kOldTests[] = {
    {"OBSOLETE", Placement::AtColumn, 8, LineKind::Entry, true, true},
    {"STALLED", Placement::FromColumn, 9, LineKind::Entry, false, true},
    {"EX-UNTR", Placement::AtColumn, 8, LineKind::Entry, false, false},
    {"EXPORT", Placement::AtColumn, 8, LineKind::Entry, false, false},
    {"EX-LIM", Placement::Anywhere, 1, LineKind::Entry, false, false},
    {"S/C", Placement::AtColumn, 11, LineKind::Entry, true, true},
    {"W/D", Placement::AtColumn, 11, LineKind::Entry, true, true},
    {"n/i", Placement::AtColumn, 11, LineKind::Entry, false, true},
    {"n/r", Placement::AtColumn, 11, LineKind::Entry, false, true},
    {"RELEASED", Placement::AtColumn, 8, LineKind::Entry, false, true},
    {"UNTRIED", Placement::AtColumn, 8, LineKind::Entry, false, true},
    {"LIMITED", Placement::AtColumn, 8, LineKind::Entry, false, true},
    {"RESTRCTD", Placement::AtColumn, 8, LineKind::Entry, false, true},
    {"Patch  Overall", Placement::AtColumn, 1, LineKind::HeaderBlock, false, true},
};

constexpr StatusLayout kCurrentLayout{kCurrentTests, 17};
constexpr StatusLayout kOldLayout{kOldTests, 16};

// 1-based column where the test's word first occurs, or 0 when the line fails the test.
size_t passes(const StatusTest& test, std::string_view line) {
    if (test.placement == Placement::AtColumn) {
        // Only the bytes up to the word's end at its column matter: an earlier occurrence
        // lies wholly inside them.
        const size_t start = test.column - 1;
        if (line.substr(std::min(start, line.size())).starts_with(test.word) &&
            line.substr(0, start + test.word.size() - 1).find(test.word) ==
                std::string_view::npos) {
            return test.column;
        }
        return 0;
    }
    const size_t at = line.find(test.word);
    if (at == std::string_view::npos || at + 1 < test.column) {
        return 0;
    }
    return at + 1;
}

StatusLine classify(const StatusLayout& layout, std::string_view line) {
    const auto& tests = layout.tests;
    for (size_t i = 0; i < tests.size(); ++i) {
        const size_t column = passes(tests[i], line);
        if (column == 0) {
            continue;
        }
        StatusLine result{tests[i].kind, tests[i].carriesReplacement, tests[i].imported};
        // A loosely placed word found in the entry's text (a description that mentions
        // "STALLED") still makes the line an entry, but must not cost an S/C or W/D entry
        // its replacement, or an old export entry its exclusion: the status the status
        // columns hold decides those.
        if (column > layout.lastStatusColumn) {
            for (size_t j = i + 1; j < tests.size(); ++j) {
                if (tests[j].placement == Placement::AtColumn && tests[j].kind == LineKind::Entry &&
                    passes(tests[j], line) != 0) {
                    result.carriesReplacement = tests[j].carriesReplacement;
                    result.imported = tests[j].imported;
                    break;
                }
            }
        }
        return result;
    }
    return {};
}

// ---- text fields -----------------------------------------------------------------------

using EntryLines = std::array<std::string_view, 4>;

std::string_view applicationBytes(const EntryLines& lines, TextBuffer& out) {
    out.clear();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            out.append(' ');
        }
        out.append(trimmedField(lines[i], 56, 87));
    }
    return trimSpaces(out.view());
}

bool beginsWithHyphen(std::string_view piece) { return piece.starts_with('-'); }

bool endsWithHyphen(std::string_view piece) {
    return piece.size() > 2 && piece.back() == '-' && piece[piece.size() - 2] != '-';
}

// Pieces 3 and 4: joined directly when they carry a hyphen, with a space when longer than
// two characters, dropped otherwise.
void appendLaterPiece(TextBuffer& d, std::string_view piece) {
    if (beginsWithHyphen(piece)) {
        d.append(piece.substr(1));
    } else if (piece.size() > 2) {
        if (endsWithHyphen(piece)) {
            piece.remove_suffix(1);
        } else {
            d.append(' ');
        }
        d.append(piece);
    }
}

// The joined description before any marker words.
std::string_view descriptionBytes(const EntryLines& lines, TextBuffer& d) {
    std::array<std::string_view, 4> piece;
    for (size_t i = 0; i < lines.size(); ++i) {
        piece[i] = trimmedField(lines[i], 88, 131);
    }
    d.clear();
    std::string_view d1 = piece[0];
    if (beginsWithHyphen(d1)) {
        d1.remove_prefix(1);
        d.append(d1);
        d.append(' ');
    } else if (d1.size() > 2) {
        if (endsWithHyphen(d1)) {
            d1.remove_suffix(1);
            d.append(d1);
        } else {
            d.append(d1);
            d.append(' ');
        }
    }
    // The second piece rebuilds the text from piece 1 rather than appending to it, so a
    // short piece 1 that step one left out still comes back here.
    std::string_view d2 = piece[1];
    if (beginsWithHyphen(d2)) {
        d2.remove_prefix(1);
        d.clear();
        d.append(d1);
        d.append(d2);
    } else if (d2.size() > 2) {
        d.clear();
        d.append(d1);
        if (endsWithHyphen(d2)) {
            d2.remove_suffix(1);
        } else {
            d.append(' ');
        }
        d.append(d2);
    }
    appendLaterPiece(d, piece[2]);
    appendLaterPiece(d, piece[3]);
    return trimSpaces(d.view());
}

// Most descriptions hold neither character; spare them the searches.
bool needsMarkerWords(std::string_view description) {
    return description.find_first_of("#*") != std::string_view::npos;
}

QString descriptionText(std::string_view joined) {
    return needsMarkerWords(joined) ? appendWildcardTokens(text(joined)) : text(joined);
}

std::string_view flagBytes(std::string_view line2, std::string_view line3, TextBuffer& out) {
    static constexpr std::string_view kAbsent = "----";
    const std::array<std::string_view, 4> cells = {field(line2, 8, 11), field(line2, 13, 16),
                                                   field(line3, 8, 11), field(line3, 13, 16)};
    out.clear();
    if (cells[3] != kAbsent) {
        out.append(cells[3]);
    }
    for (int i = 2; i >= 0; --i) {
        if (cells[static_cast<size_t>(i)] != kAbsent) {
            out.append(' ');
            out.append(cells[static_cast<size_t>(i)]);
        }
    }
    return out.view();
}

// ---- level cells -----------------------------------------------------------------------

const QString& cellText(char code) {
    static const QString kL = QStringLiteral("L");
    static const QString kY = QStringLiteral("Y");
    static const QString kI = QStringLiteral("I");
    static const QString kNone;
    switch (code) {
        case 'L':
            return kL;
        case 'Y':
            return kY;
        case 'I':
            return kI;
        default:
            return kNone;
    }
}

char markAt(std::string_view row, size_t position) {
    return position <= row.size() ? row[position - 1] : '\0';
}

// "L" outranks "Y", which outranks "I"; any other character is no mark.
char cellCode(const std::array<char, 3>& pair) {
    int rank = 0;
    for (char c : pair) {
        rank = std::max(rank, c == 'L' ? 3 : c == 'Y' ? 2 : c == 'I' ? 1 : 0);
    }
    return "\0IYL"[rank];
}

bool contains(std::string_view s, char c) { return s.find(c) != std::string_view::npos; }

// Cell codes 1..N from the mark rows (each already trimmed), '\0' for an empty cell. A
// third row, when given, adds its mark to cells from the third on.
template <size_t N>
std::array<char, N> levelCodes(std::string_view first, std::string_view second,
                               std::string_view third = {}) {
    std::array<char, N> codes{};
    for (size_t k = 1; k <= N; ++k) {
        const size_t position = 2 * k - 1;
        const std::array<char, 3> marks{markAt(first, position), markAt(second, position),
                                        k >= 3 ? markAt(third, position) : '\0'};
        codes[k - 1] = cellCode(marks);
    }
    return codes;
}

// An entry's fields as Windows-1252 bytes, before decoding, in FULL OUT's order (the
// description without marker words). Texts assembled from pieces live in the buffers.
struct EntryBytes {
    std::array<std::string_view, kFullOutPatchFields.size()> fields;
    std::array<char, 18> levels{};
};

struct EntryBuffers {
    TextBuffer application;
    TextBuffer description;
    TextBuffer flags;
};

EntryBytes entryBytes(const EntryLines& lines, bool carriesReplacement, EntryBuffers& buffers) {
    EntryBytes e;
    e.fields[fullout::PatchNumber] = trimmedField(lines[0], 2, 6);
    e.fields[fullout::Issue] = trimmedField(lines[2], 3, 3);
    e.fields[fullout::Class] = trimmedField(lines[2], 6, 6);
    e.fields[fullout::Recommended] = field(lines[1], 1, 1);
    e.fields[fullout::Application] = applicationBytes(lines, buffers.application);
    e.fields[fullout::Description] = descriptionBytes(lines, buffers.description);
    e.fields[fullout::Status] = trimmedField(lines[0], 9, 17);
    e.fields[fullout::Product] = trimmedField(lines[2], 25, 44);
    const std::string_view firstRow = trimmedField(lines[0], 18, 55);
    const std::string_view secondRow = trimmedField(lines[1], 18, 55);
    // The quick test: without an "I" in the first row or an "L" or "Y" in the second, every
    // cell stays empty whatever else the rows hold.
    if (contains(firstRow, 'I') || contains(secondRow, 'L') || contains(secondRow, 'Y')) {
        e.levels = levelCodes<18>(firstRow, secondRow);
    }
    e.fields[fullout::Flags] = flagBytes(lines[1], lines[2], buffers.flags);
    if (carriesReplacement) {
        e.fields[fullout::Replacement] = secondRow;
    }
    return e;
}

}  // namespace

DocumentDate finddocumentdate(std::span<const std::string_view> lines) {
    DocumentDate result;
    const size_t examined = std::min<size_t>(lines.size(), 4);
    for (size_t i = 0; i < examined; ++i) {
        if (lines[i].find("501") != std::string_view::npos) {
            result.found = true;
            result.dateLine = static_cast<int>(i + 1);
            result.date = text(field(lines[i], 12, 19));
            result.linesConsumed = result.dateLine;
            result.linesPresent = result.dateLine;
            return result;
        }
    }
    result.linesConsumed = 4;
    result.linesPresent = static_cast<int>(examined);
    return result;
}

StatusLine classifystatusline(std::string_view line) { return classify(kCurrentLayout, line); }

StatusLine classifyOldStatusLine(std::string_view line) { return classify(kOldLayout, line); }

PatchRecord buildpatchrecord(const EntryLines& lines, bool carriesReplacement) {
    EntryBuffers buffers;
    const EntryBytes e = entryBytes(lines, carriesReplacement, buffers);
    PatchRecord r;
    for (size_t i = 0; i < kFullOutPatchFields.size(); ++i) {
        r.*kFullOutPatchFields[i].member = static_cast<int>(i) == fullout::Description
                                               ? descriptionText(e.fields[i])
                                               : text(e.fields[i]);
    }
    for (size_t k = 0; k < e.levels.size(); ++k) {
        r.levels[k] = cellText(e.levels[k]);
    }
    return r;
}

void buildPatchRow(const EntryLines& lines, bool carriesReplacement, RowValues& row) {
    EntryBuffers buffers;
    const EntryBytes e = entryBytes(lines, carriesReplacement, buffers);
    row.clear();
    for (size_t i = 0; i < e.fields.size(); ++i) {
        if (static_cast<int>(i) == fullout::Description && needsMarkerWords(e.fields[i])) {
            row.addStored(descriptionText(e.fields[i]));
        } else {
            row.addStoredCp1252(e.fields[i]);
        }
    }
    for (char code : e.levels) {
        row.addStoredCp1252(code == '\0' ? std::string_view() : std::string_view(&code, 1));
    }
}

OldPatchRecord buildOldPatchRecord(const EntryLines& lines, bool carriesReplacement) {
    OldPatchRecord r;
    r.patchNumber = text(trimmedField(lines[0], 2, 6));
    r.issue = text(trimmedField(lines[2], 3, 3));
    r.patchClass = text(trimmedField(lines[2], 6, 6));
    EntryBuffers buffers;
    r.application = text(applicationBytes(lines, buffers.application));
    r.description = descriptionText(descriptionBytes(lines, buffers.description));
    const std::string_view firstRow = trimmedField(lines[0], 18, 55);
    const std::string_view secondRow = trimmedField(lines[1], 18, 55);
    const std::string_view thirdRow = trimmedField(lines[2], 21, 52);
    if (contains(secondRow, 'Y')) {
        r.product += QLatin1String("NyvoL ");
    }
    if (contains(thirdRow, 'Y')) {
        r.product += QLatin1String("Nyvo-S");
    }
    if (contains(firstRow, 'I') || contains(secondRow, 'L') || contains(secondRow, 'Y') ||
        contains(thirdRow, 'Y')) {
        // Nineteen pairs are read; only the first 17 have a column.
        const auto codes = levelCodes<19>(firstRow, secondRow, thirdRow);
        for (size_t k = 0; k < r.levels.size(); ++k) {
            r.levels[k] = cellText(codes[k]);
        }
    }
    if (carriesReplacement) {
        r.replacement = text(secondRow);
    }
    return r;
}

}  // namespace wendle::update
