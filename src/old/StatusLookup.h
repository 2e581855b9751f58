#pragma once

#include <QString>

#include "database/Query.h"

namespace wendle::old {

// The rows of FULL OUT that give an old patch its status and recommended mark: the patch
// number, class and issue each occur in the field of the same name (the contains test, so
// old patch 12 issue 1 also finds current patch 123 issue 11). The table's order; the first
// row is the one shown.
database::Query statusLookupQuery(const QString& patchNumber, const QString& patchClass,
                                  const QString& issue);

}  // namespace wendle::old
