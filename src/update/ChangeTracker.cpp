/*
 * Finds the differences between the old and new FULL OUT rows in two phases. addOld copies each
 * old row's compared fields into one text buffer and keeps the summary record's date.
 * startComparing opens the ChangeWriter and indexes the old rows by patch number and issue in an
 * open-addressing table, chaining rows that share a key. compare then looks up each new row, marks
 * the old row it pairs with and writes New, Status, Recommended or Replacement changes. finish
 * writes each unmatched old row as Removed, and like compare it needs startComparing to have
 * created the writer first.
 */
#include "update/ChangeTracker.h"

#include <algorithm>

#include "database/Schema.h"
#include "database/TableWriter.h"

using wendle::database::Database;
using wendle::database::RowValues;
namespace fullout = wendle::database::fullout;

namespace wendle::update {
namespace {
// A stored value as text; the empty text was stored as no value, and reads back as none.
QString valueText(std::string_view utf8) {
    // An empty view gives a null QString, so a value stored as empty and one never stored read
    // back the same.
    return utf8.empty() ? QString()
                        : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string_view recommendedText(bool recommended) {
    return recommended ? "recommended" : "not recommended";
}

// Only the exact mark "R" counts, so a move between two other marks, or between an empty mark and
// another non-R mark, writes no Recommended change.
bool isRecommended(std::string_view mark) { return mark == "R"; }

// Both key parts feed the hash; the probe loops mask it, so only its low bits choose the first
// slot.
size_t keyHash(std::string_view number, std::string_view issue) {
    return std::hash<std::string_view>()(number) * 31 + std::hash<std::string_view>()(issue);
}

// A null field reads as an empty view, so compare() treats a null and an empty value as equal.
std::string_view valueOf(const RowValues& row, int field) {
    return row.at(field).value_or(std::string_view());
}

// Without a line break find returns npos, and substr then keeps the whole text.
std::string_view firstLineOf(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

// Offsets rather than views are stored because append may move m_text's storage; text() rebuilds
// each view from the buffer as it is then.
ChangeTracker::Text ChangeTracker::keep(std::string_view t) {
    const Text kept{static_cast<uint32_t>(m_text.size()), static_cast<uint32_t>(t.size())};
    m_text.append(t);
    return kept;
}

void ChangeTracker::addOld(const RowValues& row) {
    if (!row.at(fullout::PatchNumber)) {
        // The first row without a patch number is the summary record: it says what the
        // data replaced was. Such rows take no part in the comparison.
        if (!m_summarySeen) {
            m_summarySeen = true;
            m_previousDate = documentDateOf(valueText(valueOf(row, fullout::Description)));
        }
        return;
    }
    if (m_text.empty()) {
        // Room for a large table at once: memory reserved is only touched as it is used,
        // while growing copies everything kept so far.
        m_text.reserve(1 << 23);
        m_old.reserve(1 << 16);
    }
    // nextSameKey starts as kNone, the end of a chain, and matched as false until compare() pairs
    // the row.
    m_old.push_back({keep(valueOf(row, fullout::PatchNumber)), keep(valueOf(row, fullout::Issue)),
                     keep(valueOf(row, fullout::Class)), keep(valueOf(row, fullout::Status)),
                     keep(valueOf(row, fullout::Recommended)),
                     keep(valueOf(row, fullout::Replacement)),
                     keep(firstLineOf(valueOf(row, fullout::Description))), kNone, false});
}

void ChangeTracker::startComparing(Database& db, const QString& newDate) {
    m_writer.emplace(db, m_previousDate, newDate);
    // The size is the smallest power of two, at least 16, that is at least twice the row count, so
    // at most half the slots fill and every probe reaches an empty one: 25,000 rows give 65,536
    // slots. A power of two also lets & (size - 1) replace a modulo.
    size_t size = 16;
    while (size < 2 * m_old.size()) {
        size *= 2;
    }
    m_slots.assign(size, kNone);
    // last holds the tail of each key's chain at the index of its first row, so appending a
    // duplicate needs no walk along the chain.
    std::vector<uint32_t> last(m_old.size(), kNone);
    for (uint32_t i = 0; i < m_old.size(); ++i) {
        const std::string_view number = text(m_old[i].number);
        const std::string_view issue = text(m_old[i].issue);
        size_t slot = keyHash(number, issue) & (size - 1);
        while (m_slots[slot] != kNone && (text(m_old[m_slots[slot]].number) != number ||
                                          text(m_old[m_slots[slot]].issue) != issue)) {
            // Linear probing, wrapping to slot 0 past the end.
            slot = (slot + 1) & (size - 1);
        }
        if (m_slots[slot] == kNone) {
            m_slots[slot] = i;
            last[i] = i;
        } else {
            // A key the table holds twice pairs with the new rows in table order.
            const uint32_t first = m_slots[slot];
            m_old[last[first]].nextSameKey = i;
            last[first] = i;
        }
    }
}

uint32_t ChangeTracker::find(std::string_view number, std::string_view issue) const {
    // Before startComparing the table is empty, and every lookup gives kNone.
    if (m_slots.empty()) {
        return kNone;
    }
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = keyHash(number, issue) & mask; m_slots[slot] != kNone;
         slot = (slot + 1) & mask) {
        const OldRow& row = m_old[m_slots[slot]];
        if (text(row.number) == number && text(row.issue) == issue) {
            return m_slots[slot];
        }
    }
    return kNone;
}

void ChangeTracker::compare(const RowValues& row) {
    const auto number = row.at(fullout::PatchNumber);
    if (!number) {
        return;  // the summary record
    }
    const std::string_view issue = valueOf(row, fullout::Issue);
    const std::string_view status = valueOf(row, fullout::Status);
    const std::string_view mark = valueOf(row, fullout::Recommended);
    const std::string_view replacement = valueOf(row, fullout::Replacement);
    uint32_t i = find(*number, issue);
    // Rows already paired are skipped, so the second new row with a key pairs with the second old
    // row.
    while (i != kNone && m_old[i].matched) {
        i = m_old[i].nextSameKey;
    }
    const auto change = [&](ChangeKind kind, std::string_view oldText, std::string_view newText) {
        m_writer->write({kind, *number, issue, valueOf(row, fullout::Class), oldText, newText,
                         firstLineOf(valueOf(row, fullout::Description)), mark});
    };
    if (i == kNone) {
        // A new row with no unpaired old row is New: no old value, its status as the new value.
        change(ChangeKind::New, {}, status);
        return;
    }
    OldRow& old = m_old[i];
    old.matched = true;
    const std::string_view oldStatus = text(old.status);
    const std::string_view oldMark = text(old.recommended);
    const std::string_view oldReplacement = text(old.replacement);
    // The three compared fields are tested separately, so one row can write up to three changes.
    if (status != oldStatus) {
        change(ChangeKind::Status, oldStatus, status);
    }
    if (isRecommended(mark) != isRecommended(oldMark)) {
        change(ChangeKind::Recommended, recommendedText(isRecommended(oldMark)),
               recommendedText(isRecommended(mark)));
    }
    if (replacement != oldReplacement) {
        change(ChangeKind::Replacement, oldReplacement, replacement);
    }
}

ChangeCounts ChangeTracker::finish() {
    for (const OldRow& old : m_old) {
        if (!old.matched) {
            // The old status becomes the old value and the new value is empty, so it is stored as
            // null.
            m_writer->write({ChangeKind::Removed,
                             text(old.number),
                             text(old.issue),
                             text(old.patchClass),
                             text(old.status),
                             {},
                             text(old.descriptionLine),
                             text(old.recommended)});
        }
    }
    return m_writer->counts();
}

}  // namespace wendle::update
