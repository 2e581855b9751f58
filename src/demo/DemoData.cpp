/*
 * Builds reproducible demo data from an entry count and a seed: the text of a current and an old
 * patch status document, the Loadpatch rows those documents imply, old patch records read back
 * from the old document, and firmware rows. basePatches fixes the patch numbers, issues and
 * classes. plan then decides each entry's status, level marks and text from its own stream, and
 * writeDocument lays the plan out in fixed columns using a separate layout stream.
 * generateLoadpatchRows rebuilds the same plans from the same seed, so its rows follow the "L"
 * marks in the documents. Equal arguments always give equal output.
 */
#include "demo/DemoData.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "database/SoftwareLevel.h"
#include "platform/Cp1252.h"
#include "update/DocumentScan.h"

using wendle::database::currentLevels;
using wendle::database::oldLevels;
using wendle::database::OldPatchRecord;
using wendle::database::SoftwareLevel;
using wendle::platform::fromCp1252;

namespace wendle::demo {
namespace {

// splitmix64. The standard distributions differ between libraries, so only this and plain
// integer arithmetic decide anything. Never draw twice within one expression: the order in
// which function arguments are evaluated differs between compilers.
class Random {
public:
    // The whole state is the 64-bit seed, so two generators built from the same seed give the same
    // sequence.
    explicit Random(uint64_t seed) : m_state(seed) {}

    // Advances the state by a fixed odd step, mixes it, and returns only the upper 32 bits of the
    // mixed value.
    uint32_t next() {
        m_state += 0x9E3779B97F4A7C15ull;
        uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
    }
    // 0 <= result < n
    uint32_t below(uint32_t n) {
        // Multiply-and-shift maps a 32-bit draw into [0, n): a draw of 0x80000000 with n 10 gives
        // (2^31 * 10) >> 32 = 5. Each call uses exactly one draw.
        return static_cast<uint32_t>((static_cast<uint64_t>(next()) * n) >> 32);
    }
    int between(int low, int high) {
        // Inclusive on both ends: between(10, 16) calls below(7) and returns 10 to 16.
        return low + static_cast<int>(below(static_cast<uint32_t>(high - low + 1)));
    }
    // below(100) has 100 equally likely outcomes, so chance(35) holds for 35 of them.
    bool chance(uint32_t percent) { return below(100) < percent; }
    template <typename T>
    const T& pick(std::span<const T> items) {
        return items[below(static_cast<uint32_t>(items.size()))];
    }

private:
    uint64_t m_state;
};

// One stream per purpose, so that a change in how one part is made leaves the others alone.
enum class Stream : uint64_t { Numbers = 1, Current, Old, Layout, OldLayout, Loadpatch, Firmware };

Random stream(uint32_t seed, Stream purpose) {
    // The purpose fills the upper 32 bits and the seed the lower, so for seed 7 the Layout stream
    // starts from 0x0000000400000007, and no two purposes share a start state.
    return Random((static_cast<uint64_t>(purpose) << 32) | seed);
}

template <typename T, size_t N>
std::span<const T> all(const T (&items)[N]) {
    return std::span<const T>(items, N);
}

using Strings = std::span<const std::string_view>;

// ---- what the documents say ----------------------------------------------------------------

struct StatusInfo {
    std::string_view word;
    size_t column;     // current document
    size_t oldColumn;  // old-levels document
    bool replacement;
    bool exportOnly;
    // The thirteen weights add up to 100, so the roll in pickStatus always lands inside the table.
    uint32_t weight;  // per hundred
};

// Columns are 1-based places for LineWriter::put. Statuses marked replacement show a text in place
// of the second mark row.
constexpr StatusInfo kStatuses[] = {
    {"RELEASED", 9, 8, false, false, 46}, {"S/C", 11, 11, true, false, 10},
    {"W/D", 11, 11, true, false, 5},      {"OBSOLETE", 9, 8, true, false, 6},
    {"STALLED", 9, 9, false, false, 4},   {"UNTRIED", 9, 8, false, false, 6},
    {"LIMITED", 9, 8, false, false, 5},   {"n/i", 11, 11, false, false, 3},
    {"n/r", 11, 11, false, false, 3},     {"RESTRCTD", 9, 8, false, false, 4},
    {"EXPORT", 10, 8, false, true, 3},    {"EX-UNTR", 9, 8, false, true, 3},
    {"EX-LIM", 10, 8, false, true, 2},
};
constexpr size_t kStatusCount = std::size(kStatuses);

size_t pickStatus(Random& rng, size_t index) {
    if (index < kStatusCount) {
        return index;  // every status early on, whatever the size
    }
    // Walks the cumulative weights. A roll of 58 passes RELEASED (46, leaving 12) and S/C (10,
    // leaving 2), then falls below W/D's 5, giving index 2.
    uint32_t roll = rng.below(100);
    for (size_t i = 0; i < kStatusCount; ++i) {
        if (roll < kStatuses[i].weight) {
            return i;
        }
        roll -= kStatuses[i].weight;
    }
    return 0;
}

constexpr std::string_view kKeywords[] = {
    "ACD", "AC15", "KELF", "Basic Rate", "Console",   "Cordless", "DASS", "WUB",  "DPNSS",
    "RVQ", "K73",  "OWLA", "Pelo",       "Keysystem", "LCR",      "Q931", "TAPI", "qel"};
constexpr std::string_view kComponents[] = {
    "call processing", "trunk card",   "line card",         "CPU software", "system database",
    "maintenance",     "call logging", "operator position", "signalling",   "tone generator"};

constexpr std::string_view kSubjects[] = {"Calls",
                                          "The console",
                                          "A cordless handset",
                                          "A DPNSS trunk call",
                                          "A Basic Rate line",
                                          "An ACD agent",
                                          "A Keysystem station",
                                          "Night service",
                                          "The LCR table",
                                          "Call logging",
                                          "The Q931 link",
                                          "A TAPI session",
                                          "A voice mail port",
                                          "The alarm panel",
                                          "A conference call",
                                          "An AC15 tie line",
                                          "A DASS route",
                                          "A hunt group",
                                          "The paging output",
                                          "The system clock"};
constexpr std::string_view kFaults[] = {"drops the speech path",
                                        "shows the wrong extension number",
                                        "fails to release the trunk",
                                        "gives no ringing tone",
                                        "loses the calling line identity",
                                        "causes a processor restart",
                                        "locks up",
                                        "sends a corrupt message",
                                        "is not recorded for billing",
                                        "routes the call to the wrong destination",
                                        "raises a false alarm",
                                        "returns busy tone",
                                        "stops responding to commands",
                                        "plays the wrong announcement"};
constexpr std::string_view kConditions[] = {"after a transfer",
                                            "when the called party is busy",
                                            "on overflow to the operator",
                                            "during a system restart",
                                            "if the digit # is dialled",
                                            "when *21# is used to divert",
                                            "after ** prefix dialling",
                                            "with ### in the dial string",
                                            "when the queue is full",
                                            "on the second attempt",
                                            "over a DPNSS link",
                                            "while night service is active",
                                            "after a database back-up",
                                            "when a Keysystem line is seized",
                                            "on calls to international numbers"};
constexpr std::string_view kExtras[] = {"Fitting also needs the matching database patch.",
                                        "Affects sites with more than 500 extensions.",
                                        "Reported by several customers in the field.",
                                        "The fault clears after a manual reset of the card.",
                                        "Only seen with software built after the last Loadpatch.",
                                        "Workaround: busy out the affected circuits."};
// Only the current document mentions a stalled state in its text: the reader must still see
// such a line as one entry.
constexpr std::string_view kStalledExtra = "Calls may be left STALLED on the trunk.";

// Six of the ten entries are empty, so about 60% of current entries show no product.
constexpr std::string_view kProducts[] = {"", "", "", "", "", "", "L/T", "L/T", "S/M", "ZEL"};
// Slot f of an entry's flags can only ever take code f.
constexpr std::string_view kFlagCodes[] = {"SCTY", "PRVN", "SFTY", "PSTN"};

// ---- patches and their document text ---------------------------------------------------------

struct BasePatch {
    std::string number;
    char issue;
    char patchClass;
};

// Plain numbers as a switch's listing names them ("101"), then a series letter and four
// digits ("A0001"): five characters at most.
std::string patchNumber(int ordinal) {
    // From 10000 on, an ordinal becomes a letter and four digits: 10001 gives A0001 and 23456
    // gives B3456.
    if (ordinal < 10000) {
        return std::to_string(ordinal);
    }
    std::string digits = std::to_string(ordinal % 10000);
    // Pads the remainder to four digits: 7 becomes 0007.
    digits.insert(0, 4 - digits.size(), '0');
    return std::string(1, static_cast<char>('A' + (ordinal / 10000 - 1) % 26)) + digits;
}

std::vector<BasePatch> basePatches(int entries, uint32_t seed) {
    Random rng = stream(seed, Stream::Numbers);
    std::vector<BasePatch> out;
    // A negative count reserves nothing and skips the loop, giving an empty list.
    out.reserve(static_cast<size_t>(std::max(entries, 0)));
    int ordinal = 100;
    for (int i = 0; i < entries; ++i) {
        // Steps of 1 to 3 from 100, so the first number is 101 to 103 and numbers strictly
        // increase.
        ordinal += 1 + static_cast<int>(rng.below(3));
        BasePatch p;
        p.number = patchNumber(ordinal);
        // The issue is a digit character from '1' to '9'; addLoadpatchRows turns it back into a
        // number.
        p.issue = static_cast<char>('1' + rng.below(9));
        p.patchClass = "ABCD"[rng.below(4)];
        out.push_back(std::move(p));
    }
    return out;
}

// Splits text into at most `count` pieces of at most `width` characters at blanks. With
// hyphenate, now and then a word is broken across two pieces the vendor's way: the rest
// either begins with "-" or its whole piece ends with "-".
std::array<std::string, 4> pieces(std::string_view text, size_t width, bool hyphenate,
                                  Random& rng) {
    // Four slots: any text left once all four are filled is dropped.
    std::array<std::string, 4> out;
    size_t count = 0;
    std::string current;
    bool trailingHyphen = false;
    // Moves the current piece into the next slot, adding a pending trailing hyphen first. Callers
    // check that a slot is free before calling it.
    auto push = [&]() {
        if (trailingHyphen) {
            current += '-';
            trailingHyphen = false;
        }
        out[count++] = std::move(current);
        current.clear();
    };
    size_t pos = 0;
    while (pos < text.size() && count < out.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view word = text.substr(pos, end - pos);
        pos = end + 1;
        // A pending trailing hyphen takes one place, so the piece together with its '-' still fits
        // width.
        const size_t room = width - (trailingHyphen ? 1 : 0);
        const size_t needed = current.size() + (current.empty() ? 0 : 1) + word.size();
        if (needed <= room) {
            if (!current.empty()) {
                current += ' ';
            }
            current += word;
            continue;
        }
        // Places left after a separating blank, or 0 when there are none.
        const size_t free = room > current.size() + 1 ? room - current.size() - 1 : 0;
        // Words with a hyphen of their own stay whole: a break would blur the two.
        if (hyphenate && !current.empty() && count + 1 < out.size() && word.size() >= 7 &&
            word.find('-') == std::string_view::npos && free >= 3 && rng.chance(40)) {
            // A break needs a next slot for the rest, a word of at least seven characters, three
            // free places, and a 40% draw. The draw is taken only when the other conditions hold,
            // and at least three characters go to the rest. At width 10 with "abc" and
            // "transfers", free is 6 and head is 6, giving "abc transf" and then "ers" or "-ers".
            const size_t head = std::min(free, word.size() - 3);
            current += ' ';
            current += word.substr(0, head);
            push();
            // Half the time the rest starts with '-'. Otherwise the piece it opens gets a '-' at
            // its end when it is pushed.
            const bool leading = rng.chance(50);
            current = std::string(leading ? "-" : "") + std::string(word.substr(head));
            trailingHyphen = !leading;
            continue;
        }
        // The word neither fits nor is broken, so it opens a new piece, cut to width if it is
        // longer.
        push();
        if (count == out.size()) {
            break;
        }
        current = std::string(word.substr(0, width));
    }
    // The last piece is kept only if a slot is left for it.
    if (!current.empty() && count < out.size()) {
        push();
    }
    return out;
}

// Subject, fault and condition are always present. The stalled sentence follows when asked for;
// otherwise an extra sentence follows 45% of the time. Several conditions carry '#' or '*'.
std::string description(Random& rng, bool mentionStalled) {
    std::string text(rng.pick(all(kSubjects)));
    text += ' ';
    text += rng.pick(all(kFaults));
    text += ' ';
    text += rng.pick(all(kConditions));
    text += '.';
    if (mentionStalled) {
        text += ' ';
        text += kStalledExtra;
    } else if (rng.chance(45)) {
        text += ' ';
        text += rng.pick(all(kExtras));
    }
    return text;
}

std::string application(Random& rng) {
    std::string text;
    // One to three distinct keywords. A taken index steps on to the next free one, wrapping at the
    // end; this always finishes, since at most three of the 18 are taken.
    const int keywords = rng.between(1, 3);
    std::array<bool, std::size(kKeywords)> used{};
    for (int i = 0; i < keywords; ++i) {
        size_t k = rng.below(static_cast<uint32_t>(used.size()));
        while (used[k]) {
            k = (k + 1) % used.size();
        }
        used[k] = true;
        if (i > 0) {
            text += ", ";
        }
        text += kKeywords[k];
    }
    text += ' ';
    text += rng.pick(all(kComponents));
    return text;
}

// Marks of one row, one character per level pair with a blank between: 2k-1 is pair k.
std::string markRow(const std::array<char, 19>& marks, size_t pairs) {
    // pairs marks give 2*pairs-1 characters: 19 pairs make 37, the width of the level ruler at
    // column 18.
    std::string row;
    for (size_t k = 0; k < pairs; ++k) {
        if (k > 0) {
            row += ' ';
        }
        row += marks[k];
    }
    return row;
}

struct PlannedEntry {
    const BasePatch* base = nullptr;
    size_t status = 0;
    char recommended = ' ';
    std::array<std::string_view, 4> flags{"----", "----", "----", "----"};
    std::string firstRow;
    std::string secondRow;  // or the replacement text
    std::string thirdRow;   // old document only
    std::string product;
    std::array<std::string, 4> application;
    std::array<std::string, 4> description;
    std::array<bool, 19> loadpatch{};  // levels whose second-row mark is "L"
};

// Applicability: a run of levels where the patch can be fitted ("Y") or is in a Loadpatch
// ("L"), and often the later levels that incorporate it ("I").
void markLevels(Random& rng, size_t levels, std::array<char, 19>& first,
                std::array<char, 19>& second, std::array<bool, 19>& loadpatch) {
    // Dots mean not applicable. The run starts below levels and spans 1 to 6 levels without
    // passing the last: with 18 levels and from 15, the span draw is below(3), so to is 15 to 17.
    // Marks past levels stay dots.
    first.fill('.');
    second.fill('.');
    const size_t from = rng.below(static_cast<uint32_t>(levels));
    const size_t to = from + rng.below(static_cast<uint32_t>(std::min<size_t>(levels - from, 6)));
    for (size_t k = from; k <= to; ++k) {
        const bool inLoadpatch = rng.chance(35);
        second[k] = inLoadpatch ? 'L' : 'Y';
        loadpatch[k] = inLoadpatch;
    }
    // Half the time every level after the run shows 'I' on the first row.
    if (rng.chance(50)) {
        for (size_t k = to + 1; k < levels; ++k) {
            first[k] = 'I';
        }
    }
}

std::string replacementText(Random& rng, const std::vector<BasePatch>& base, size_t index) {
    // Points 1 to 40 entries ahead; past the last patch it reads "none".
    const size_t later = index + 1 + rng.below(40);
    const std::string number = later < base.size() ? base[later].number : "none";
    switch (rng.below(3)) {
        case 0:
            return "Use " + number;
        case 1:
            return "Replaced by " + number;
        default:
            return "See " + number + " for the fix";
    }
}

std::vector<PlannedEntry> plan(const std::vector<BasePatch>& base, uint32_t seed, bool old) {
    // Each entry takes its draws in a fixed order, so adding or removing a draw shifts every later
    // entry. markLevels draws even for statuses whose marks are cleared afterwards, so those
    // entries still use the same number of draws.
    Random rng = stream(seed, old ? Stream::Old : Stream::Current);
    std::vector<PlannedEntry> out(base.size());
    for (size_t i = 0; i < base.size(); ++i) {
        PlannedEntry& e = out[i];
        e.base = &base[i];
        e.status = pickStatus(rng, i);
        const StatusInfo& status = kStatuses[e.status];
        // Only RELEASED entries can be recommended, and then 35% of them.
        if (status.word == "RELEASED" && rng.chance(35)) {
            e.recommended = 'R';
        }
        for (size_t f = 0; f < e.flags.size(); ++f) {
            if (rng.chance(15)) {
                e.flags[f] = kFlagCodes[f];
            }
        }
        std::array<char, 19> first{};
        std::array<char, 19> second{};
        // Old documents mark 17 levels and current ones 18, while the arrays hold 19.
        markLevels(rng, old ? 17 : 18, first, second, e.loadpatch);
        if (status.word == "n/i" || status.word == "n/r") {
            second.fill('.');  // not out yet: applicable nowhere
            e.loadpatch.fill(false);
        }
        e.firstRow = markRow(first, 19);
        // A replacement status shows text in the second row and loses its Loadpatch levels, so it
        // yields no Loadpatch rows.
        if (status.replacement) {
            e.secondRow = replacementText(rng, base, i);
            e.loadpatch.fill(false);
        } else {
            e.secondRow = markRow(second, 19);
        }
        if (old) {
            // Small systems: the third row, read from the third pair on; it has room for 16.
            std::array<char, 19> third{};
            third.fill('.');
            if (rng.chance(50)) {
                // For half the old entries, a run of 1 to 4 places between 2 and 15 is marked,
                // each 'L' 30% of the time and 'Y' otherwise.
                const int from = rng.between(2, 12);
                const int to = std::min(from + rng.between(0, 3), 15);
                for (int k = from; k <= to; ++k) {
                    third[static_cast<size_t>(k)] = rng.chance(30) ? 'L' : 'Y';
                }
            }
            e.thirdRow = markRow(third, 16);
        } else {
            e.product = rng.pick(all(kProducts));
        }
        // Application pieces are 32 wide at column 56, so they end by 87. Description pieces are
        // 44 wide from 88, ending by 131, the length of the rule under each page head.
        e.application = pieces(application(rng), 32, false, rng);
        // The 3% draw is taken only for released entries of the current document.
        const bool stalledText = !old && status.word == "RELEASED" && rng.chance(3);
        e.description = pieces(description(rng, stalledText), 44, true, rng);
    }
    return out;
}

// ---- writing lines --------------------------------------------------------------------------

class LineWriter {
public:
    explicit LineWriter(std::string& out) : m_out(out) {}

    // Columns are 1-based. The line is padded with blanks to the end of the text and then
    // overwritten there: put(88, "abc") on an empty line grows it to 90 characters and writes from
    // index 87. A later put can overwrite an earlier one.
    LineWriter& put(size_t column, std::string_view text) {
        const size_t end = column - 1 + text.size();
        if (m_line.size() < end) {
            m_line.resize(end, ' ');
        }
        m_line.replace(column - 1, text.size(), text);
        return *this;
    }
    // Ends the line with CR LF, without trailing blanks.
    void end() {
        // An empty or all-blank line writes just CR LF.
        const size_t last = m_line.find_last_not_of(' ');
        m_out.append(m_line, 0, last == std::string::npos ? 0 : last + 1);
        m_out += "\r\n";
        m_line.clear();
    }

private:
    std::string& m_out;
    std::string m_line;  // reused: its capacity stays
};

constexpr std::string_view kTitles[] = {"NYVO SOFTWARE PATCH LIST", "Nyvo Technical Support",
                                        "Patch status for all territories",
                                        "Produced by the software centre"};

// Expects 0 to 99: 7 gives "07".
std::string twoDigits(int n) {
    return std::string(1, static_cast<char>('0' + n / 10)) + static_cast<char>('0' + n % 10);
}

// One to four header lines; the date line among them at a random place.
void writeHeader(LineWriter& w, Random& rng) {
    const int lines = rng.between(1, 4);
    const int dateLine = rng.between(1, lines);
    const int day = rng.between(1, 28);
    const int month = rng.between(1, 12);
    const int year = rng.between(19, 25);
    for (int i = 1; i <= lines; ++i) {
        if (i == dateLine) {
            w.put(1, "NYVO 501")
                .put(12, twoDigits(day) + "/" + twoDigits(month) + "/" + twoDigits(year))
                .put(22, "FULL PATCH STATUS LIST")
                .end();
        } else {
            w.put(1, kTitles[static_cast<size_t>(i - 1)]).end();
        }
    }
}

void writePageHead(LineWriter& w, int page, bool old) {
    // Every page after the first opens with a blank line and a footer giving the number of the
    // page just ended.
    if (page > 1) {
        w.end();
        w.put(100, "Page " + std::to_string(page - 1)).end();
    }
    w.put(1, "Patch  Overall")
        .put(18, old ? "Old software levels (2.1 to 3.7.002)" : "Software levels (3.2 to 6.4)")
        .put(56, "Application and components")
        .put(88, "Description")
        .end();
    // The ruler labels every other level pair in the odd columns from 18, where markRow's marks
    // land.
    w.put(1, " No.   Status").put(18, "1 3 5 7 9 1 3 5 7 9 1 3 5 7 9 1 3 5 7").end();
    w.put(1, "  Is Cl Flags").put(25, old ? "Small systems" : "Product").end();
    w.put(1, std::string(131, '-')).end();
}

QByteArray writeDocument(int entries, uint32_t seed, bool old) {
    // Content comes from the Numbers and Current or Old streams, and layout from a stream of its
    // own, so page breaks and blank lines never change what an entry says.
    const std::vector<BasePatch> base = basePatches(entries, seed);
    const std::vector<PlannedEntry> planned = plan(base, seed, old);
    Random rng = stream(seed, old ? Stream::OldLayout : Stream::Layout);
    std::string out;
    // About 480 bytes per entry plus room for headers; the string still grows past this if needed.
    out.reserve(planned.size() * 480 + 4096);
    LineWriter w(out);
    writeHeader(w, rng);
    int page = 1;
    int leftOnPage = 0;
    for (const PlannedEntry& e : planned) {
        // A page head comes before the first entry and then after every 10 to 16 entries. With no
        // entries, no page head is written.
        if (leftOnPage == 0) {
            writePageHead(w, page++, old);
            leftOnPage = rng.between(10, 16);
        }
        --leftOnPage;
        const StatusInfo& status = kStatuses[e.status];
        // Each entry takes four lines. The first holds the number, status, first marks and first
        // pieces; the second the recommended mark, flags and second row; the third the issue,
        // class and either the small-systems row or flags and product; the fourth the last pieces.
        w.put(2, e.base->number)
            .put(old ? status.oldColumn : status.column, status.word)
            .put(18, e.firstRow)
            .put(56, e.application[0])
            .put(88, e.description[0])
            .end();
        w.put(1, std::string_view(&e.recommended, 1));
        // Old documents have no flag columns.
        if (!old) {
            w.put(8, e.flags[0]).put(13, e.flags[1]);
        }
        w.put(18, e.secondRow).put(56, e.application[1]).put(88, e.description[1]).end();
        w.put(3, std::string_view(&e.base->issue, 1))
            .put(6, std::string_view(&e.base->patchClass, 1));
        if (old) {
            w.put(21, e.thirdRow);
        } else {
            w.put(8, e.flags[2]).put(13, e.flags[3]).put(25, e.product);
        }
        w.put(56, e.application[2]).put(88, e.description[2]).end();
        w.put(56, e.application[3]).put(88, e.description[3]).end();
        // 15% of entries are followed by a blank line.
        if (rng.chance(15)) {
            w.end();
        }
    }
    w.end();
    w.put(40, "*** END OF PATCH LIST ***").end();
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QString latin(std::string_view s) { return fromCp1252(s); }

// The software name of a Loadpatch issue: the level's caption, then the build.
std::string softwareName(Random& rng, std::string_view caption) {
    std::string name(caption);
    if (std::count(caption.begin(), caption.end(), '.') < 2) {
        name += '.';
        name += static_cast<char>('0' + rng.between(0, 4));
    }
    name += '.';
    name += twoDigits(rng.between(1, 12));
    name += " NYVO";
    return name;
}

void addLoadpatchRows(std::vector<LoadpatchRow>& rows, Random& rng,
                      const std::vector<PlannedEntry>& planned,
                      std::span<const SoftwareLevel> levels) {
    for (const PlannedEntry& e : planned) {
        // Each level k is looked up among the entry's 19 loadpatch flags, which plan sets only
        // within the marked run.
        for (size_t k = 0; k < levels.size(); ++k) {
            if (!e.loadpatch[k]) {
                continue;
            }
            const int issue = e.base->issue - '0';
            // 70% of rows name the patch's own issue; the others name an issue from 1 up to it.
            const int included = rng.chance(70) ? issue : rng.between(1, issue);
            LoadpatchRow row;
            row.patchNumber = latin(e.base->number);
            row.issue = QString::number(included);
            row.software = latin(softwareName(rng, levels[k].caption));
            rows.push_back(std::move(row));
        }
    }
}

}  // namespace

QByteArray generatePatchDocument(int entries, uint32_t seed) {
    return writeDocument(entries, seed, false);
}

QByteArray generateOldPatchDocument(int entries, uint32_t seed) {
    return writeDocument(entries, seed, true);
}

std::vector<LoadpatchRow> generateLoadpatchRows(int entries, uint32_t seed) {
    const std::vector<BasePatch> base = basePatches(entries, seed);
    Random rng = stream(seed, Stream::Loadpatch);
    std::vector<LoadpatchRow> rows;
    // plan runs with the same seed and streams as writeDocument, so these flags match the "L"
    // marks in the two documents. Current-level rows come first and old ones second, both drawn
    // from one Loadpatch stream.
    addLoadpatchRows(rows, rng, plan(base, seed, false), currentLevels());
    addLoadpatchRows(rows, rng, plan(base, seed, true), oldLevels());
    return rows;
}

std::vector<OldPatchRecord> generateOldPatches(int entries, uint32_t seed) {
    // The records are whatever DocumentScan::runOld reports on reading the generated old document
    // back, collected in the order it reports them.
    const QByteArray document = generateOldPatchDocument(entries, seed);
    update::DocumentScan scan(
        std::string_view(document.constData(), static_cast<size_t>(document.size())));
    std::vector<OldPatchRecord> records;
    scan.runOld([&records](const OldPatchRecord& r) { records.push_back(r); });
    return records;
}

namespace {

struct Card {
    std::string_view name;
    std::string_view pwa;
    std::string_view firmware;
    std::string_view prom;
};

// Some names hold another card's name, as the real list does, and two line cards go by
// short names; the default Cards menu finds every card here.
constexpr Card kCards[] = {
    {"CPU", "PWA 1001", "CPU BOOT", "27C512"},
    {"CPU-MP", "PWA 1002", "MP BOOT", "27C010"},
    {"Dig. Line Card", "PWA 2010", "DLC CTRL", "27C256"},
    {"Dig. Line Card 16", "PWA 2016", "DLC CTRL", "27C256"},
    {"Ana. Line. Card", "PWA 2020", "ALC CTRL", "27C256"},
    {"Ana. Line. Card-E", "PWA 2021", "ALCE CTRL", "27C512"},
    {"DTI", "PWA 3000", "DTI FRAMER", "27C512"},
    {"DTI30", "PWA 3030", "DTI FRAMER", "27C010"},
    {"PRI", "PWA 3100", "PRI L2", "27C010"},
    {"BRI", "PWA 3200", "BRI L2", "27C512"},
    {"DPNSS", "PWA 3300", "DPNSS L2", "27C512"},
    {"LTU", "PWA 4000", "LTU CTRL", "27C256"},
    {"ATU", "PWA 4100", "ATU CTRL", "27C256"},
    {"MFR", "PWA 5000", "MFR DSP", "27C128"},
    {"CONF", "PWA 5100", "CONF DSP", "27C512"},
    {"TONE", "PWA 5200", "TONE GEN", "27C128"},
    {"RING", "PWA 6000", "RING GEN", "27C64"},
    {"PSU", "PWA 6100", "PSU MON", "27C64"},
    {"SLC", "PWA 2030", "SLC CTRL", "27C256"},
    {"SLC8", "PWA 2038", "SLC CTRL", "27C256"},
    {"CLK", "PWA 7000", "CLOCK SYNC", "27C128"},
};

constexpr std::string_view kEnteredBy[] = {"J. Smith", "A. Patel",   "R. Jones",
                                           "M. Evans", "S. O'Neill", "K. Brown"};
constexpr std::string_view kReasons[] = {
    "Corrects intermittent loss of synchronisation when the card is hot-swapped under load, "
    "seen on sites with more than one shelf.",
    "Adds support for the revised line interface chip fitted to boards built from week 32; "
    "older boards are not affected and need not be changed.",
    "Fixes a timing fault that could leave the card out of service after a power dip, so that "
    "the card now restarts by itself without a manual reset.",
    "Improves the alarm reporting to the maintenance terminal and removes spurious minor alarms "
    "raised during the nightly routine tests.",
    "Mandatory change for DPNSS interworking with other vendors' switches; without it some "
    "supplementary services fail.",
    "Performance improvement for busy hour traffic: the message buffers are enlarged and the "
    "polling interval is shortened.",
    "Initial release.",
    "Corrects the ring cadence for export territories and the level of the dial tone on long "
    "lines.",
};

}  // namespace

std::vector<std::array<QString, 10>> generateFirmwareRows(int rows, uint32_t seed) {
    // There are 21 cards: the first 21 rows list each card once in table order, and only later
    // rows draw a card.
    Random rng = stream(seed, Stream::Firmware);
    std::vector<std::array<QString, 10>> out;
    // Counts issues per card, so each card's rows carry issues 1, 2, 3 in order.
    std::array<int, std::size(kCards)> issues{};
    for (int i = 0; i < rows; ++i) {
        // Every card once before any repeats.
        const size_t card = i < static_cast<int>(std::size(kCards))
                                ? static_cast<size_t>(i)
                                : rng.below(static_cast<uint32_t>(std::size(kCards)));
        const Card& c = kCards[card];
        const int issue = ++issues[card];
        // The draws follow in a fixed order per row: day, month, year, minor version, who entered
        // it, and then a reason only when the issue is above 1.
        const int day = rng.between(1, 28);
        const int month = rng.between(1, 12);
        const int year = rng.between(1994, 2004);
        const int minor = rng.between(0, 9);
        const std::string_view by = rng.pick(all(kEnteredBy));
        // A card's first issue always gets "Initial release." without a draw. Later issues draw
        // any reason, that one included.
        const std::string_view reason = issue == 1 ? kReasons[6] : rng.pick(all(kReasons));
        std::array<QString, 10> row;
        row[0] = latin(c.name);
        // The second CPU row, for instance, reads "PWA 1001-02"; the issue is taken modulo 100 so
        // it stays two digits.
        row[1] = latin(std::string(c.pwa) + "-" + twoDigits(issue % 100));
        row[2] = latin(c.firmware);
        row[3] = QStringLiteral("V%1.%2").arg(issue).arg(minor);
        row[4] = latin(c.prom);
        row[5] = QStringLiteral("P%1").arg(issue);
        // The row's running number, counting from 1.
        row[6] = QString::number(i + 1);
        row[7] = latin(twoDigits(day) + "/" + twoDigits(month) + "/" + std::to_string(year));
        row[8] = latin(by);
        row[9] = latin(reason);
        out.push_back(std::move(row));
    }
    return out;
}

}  // namespace wendle::demo
