#pragma once

#include <QString>
#include <span>

#include "database/SoftwareLevel.h"

namespace wendle::browser {

// What sets the two browser windows apart: the table each searches, its software levels,
// and the filters it offers. OLD FULL OUT holds no status, recommended mark or SCTY marks,
// so the old patches window has no filters on them and looks the status up in FULL OUT.
struct BrowserTable {
    QString table;
    std::span<const database::SoftwareLevel> levels;
    bool statusFilters;     // Status, Recommended and Incorporated menus; the SCTY field
    bool keepOldLoadpatch;  // Loadpatch issues of the old levels ("2.1." …) are listed too

    // Index of the level with this caption ("3.2.201"), or -1.
    int levelIndex(const QString& caption) const;
};

const BrowserTable& currentTable();  // FULL OUT, the main window's
const BrowserTable& oldTable();      // OLD FULL OUT, the old patches window's

}  // namespace wendle::browser
