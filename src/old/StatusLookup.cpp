/*
 * Builds the FULL OUT query for an old patch's status: one contains test each for patch number,
 * class and issue, joined with AND in that order.
 */
#include "old/StatusLookup.h"

#include "database/Schema.h"

using wendle::database::Query;
namespace field = wendle::database::field;
namespace table = wendle::database::table;

namespace wendle::old {

Query statusLookupQuery(const QString& patchNumber, const QString& patchClass,
                        const QString& issue) {
    Query q;
    q.table = table::FullOut;
    q.where = q.contains(patchNumber, field::PatchNumber) + QStringLiteral(" AND ") +
              q.contains(patchClass, field::Class) + QStringLiteral(" AND ") +
              q.contains(issue, field::Issue);
    return q;
}

}  // namespace wendle::old
