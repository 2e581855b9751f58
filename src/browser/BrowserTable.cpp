/*
 * Holds each window's description as a function-local static, built on first use and returned by
 * reference, and finds a level by its caption.
 */
#include "browser/BrowserTable.h"

#include "database/Schema.h"

using wendle::database::currentLevels;
using wendle::database::oldLevels;
namespace table = wendle::database::table;

namespace wendle::browser {

int BrowserTable::levelIndex(const QString& caption) const {
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].captionText() == caption) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

const BrowserTable& currentTable() {
    // Status filters on and old Loadpatch issues left out; the old table's flips both.
    static const BrowserTable current{table::FullOut, currentLevels(), true, false};
    return current;
}

const BrowserTable& oldTable() {
    static const BrowserTable old{table::OldFullOut, oldLevels(), false, true};
    return old;
}

}  // namespace wendle::browser
