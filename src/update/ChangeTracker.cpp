#include "update/ChangeTracker.h"

#include <algorithm>

#include "database/Schema.h"
#include "database/TableWriter.h"

namespace wendle::update {
namespace {
const QString kRecommended = QStringLiteral("recommended");
const QString kNotRecommended = QStringLiteral("not recommended");

// A stored value as text; the empty text was stored as no value, and reads back as none.
QString valueText(std::string_view utf8) {
    return utf8.empty() ? QString()
                        : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString firstLine(std::string_view utf8) {
    return valueText(utf8.substr(0, utf8.find_first_of("\r\n")));
}

const QString& recommendedText(bool recommended) {
    return recommended ? kRecommended : kNotRecommended;
}

bool isRecommended(std::string_view mark) { return mark == "R"; }

size_t keyHash(std::string_view number, std::string_view issue) {
    return std::hash<std::string_view>()(number) * 31 + std::hash<std::string_view>()(issue);
}

std::string_view valueOf(const RowValues& row, int field) {
    return row.at(field).value_or(std::string_view());
}

std::string_view firstLineOf(std::string_view text) {
    return text.substr(0, text.find_first_of("\r\n"));
}

}  // namespace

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
    m_old.push_back({keep(valueOf(row, fullout::PatchNumber)), keep(valueOf(row, fullout::Issue)),
                     keep(valueOf(row, fullout::Class)), keep(valueOf(row, fullout::Status)),
                     keep(valueOf(row, fullout::Recommended)),
                     keep(valueOf(row, fullout::Replacement)),
                     keep(firstLineOf(valueOf(row, fullout::Description))), kNone, false});
}

void ChangeTracker::startComparing() {
    size_t size = 16;
    while (size < 2 * m_old.size()) {
        size *= 2;
    }
    m_slots.assign(size, kNone);
    std::vector<uint32_t> last(m_old.size(), kNone);
    for (uint32_t i = 0; i < m_old.size(); ++i) {
        const std::string_view number = text(m_old[i].number);
        const std::string_view issue = text(m_old[i].issue);
        size_t slot = keyHash(number, issue) & (size - 1);
        while (m_slots[slot] != kNone && (text(m_old[m_slots[slot]].number) != number ||
                                          text(m_old[m_slots[slot]].issue) != issue)) {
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
    const std::string_view issue = row.at(fullout::Issue).value_or(std::string_view());
    const std::string_view status = row.at(fullout::Status).value_or(std::string_view());
    const std::string_view mark = row.at(fullout::Recommended).value_or(std::string_view());
    const std::string_view replacement = row.at(fullout::Replacement).value_or(std::string_view());
    uint32_t i = find(*number, issue);
    while (i != kNone && m_old[i].matched) {
        i = m_old[i].nextSameKey;
    }
    const auto change = [&](ChangeKind kind, QString oldText, QString newText) {
        m_changes.push_back({kind, valueText(*number), valueText(issue),
                             valueText(valueOf(row, fullout::Class)), std::move(oldText),
                             std::move(newText), firstLine(valueOf(row, fullout::Description)),
                             valueText(mark)});
    };
    if (i == kNone) {
        change(ChangeKind::New, QString(), valueText(status));
        return;
    }
    OldRow& old = m_old[i];
    old.matched = true;
    const std::string_view oldStatus = text(old.status);
    const std::string_view oldMark = text(old.recommended);
    const std::string_view oldReplacement = text(old.replacement);
    if (status != oldStatus) {
        change(ChangeKind::Status, valueText(oldStatus), valueText(status));
    }
    if (isRecommended(mark) != isRecommended(oldMark)) {
        change(ChangeKind::Recommended, recommendedText(isRecommended(oldMark)),
               recommendedText(isRecommended(mark)));
    }
    if (replacement != oldReplacement) {
        change(ChangeKind::Replacement, valueText(oldReplacement), valueText(replacement));
    }
}

ChangeSet ChangeTracker::finish(const QString& newDate) {
    ChangeSet result{m_previousDate, newDate, std::move(m_changes)};
    for (const OldRow& old : m_old) {
        if (!old.matched) {
            result.changes.push_back(
                {ChangeKind::Removed, valueText(text(old.number)), valueText(text(old.issue)),
                 valueText(text(old.patchClass)), valueText(text(old.status)), QString(),
                 valueText(text(old.descriptionLine)), valueText(text(old.recommended))});
        }
    }
    m_changes.clear();
    return result;
}

}  // namespace wendle::update
