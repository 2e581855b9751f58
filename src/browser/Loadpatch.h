#pragma once

#include <QStringList>

#include "database/Query.h"

namespace wendle::browser {

// The Loadpatch rows of one issue of a patch: the box texts are whole patterns (no
// wildcards added), ordered by software without regard to letter case.
database::Query loadpatchQuery(const QString& patchNumber, const QString& issue);

// The software values joined by ", ". The main window leaves out the old levels' issues
// ("2.1.", "2.3.", "2.4.", "3.1."); the old patches window keeps them.
QString loadpatchText(const QStringList& softwareValues, bool keepOldLevels);

}  // namespace wendle::browser
