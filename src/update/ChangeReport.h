#pragma once

#include <QString>

#include "update/ChangeSet.h"

namespace wendle::update {

// The change set as a fixed-pitch report, lines ending in CR LF: a heading with both document
// dates and the counts, then the sections withdrawn, superseded, made obsolete, other status
// changes, new recommended, other new, removed and other changes, one line per patch (patch
// number, issue, class, old -> new, first line of the description).
// The heading's first line is title.
QString changeReport(const ChangeSet& changes,
                     const QString& title = QStringLiteral("What changed in the last update"));

}  // namespace wendle::update
