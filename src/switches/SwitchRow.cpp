/*
 * Picks the single need a row shows and orders rows by it. attention() returns the first nonzero
 * count in a fixed precedence, and otherwise chooses by whether an error is held. attentionOrder
 * ranks rows by that need and then by shown name. arrange sets sameName before it sorts, because
 * the shown name depends on it.
 */
#include "switches/SwitchRow.h"

#include <QHash>
#include <algorithm>

namespace wendle::switches {

Attention SwitchRow::attention() const {
    if (withdrawn > 0) {
        return Attention::Withdrawn;
    }
    if (update > 0) {
        return Attention::Update;
    }
    if (higherIssue > 0) {
        return Attention::HigherIssue;
    }
    if (notInTable > 0) {
        return Attention::NotInTable;
    }
    return error.isEmpty() ? Attention::None : Attention::Unreadable;
}

bool attentionOrder(const SwitchRow& a, const SwitchRow& b) {
    if (a.attention() != b.attention()) {
        return a.attention() < b.attention();
    }
    // Names are compared ignoring case first, so "a" comes before "B". Names equal but for case,
    // such as "A" and "a", fall through to the exact name and then the path.
    if (const int byName = a.shownName().compare(b.shownName(), Qt::CaseInsensitive); byName != 0) {
        return byName < 0;
    }
    return std::pair(a.shownName(), a.path) < std::pair(b.shownName(), b.path);
}

void arrange(std::vector<SwitchRow>& rows) {
    QHash<QString, int> named;
    for (const SwitchRow& row : rows) {
        ++named[row.name];
    }
    for (SwitchRow& row : rows) {
        row.sameName = named.value(row.name) > 1;
    }
    std::stable_sort(rows.begin(), rows.end(), attentionOrder);
}

}  // namespace wendle::switches
