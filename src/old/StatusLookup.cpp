#include "old/StatusLookup.h"

#include "database/JetLike.h"
#include "database/Schema.h"

namespace wendle {

Query statusLookupQuery(const QString& patchNumber, const QString& patchClass,
                        const QString& issue) {
    Query q;
    q.table = table::FullOut;
    q.where = QStringLiteral("wlike(?1, %1) AND wlike(?2, %2) AND wlike(?3, %3)")
                  .arg(q.field(field::PatchNumber), q.field(field::Class), q.field(field::Issue));
    q.params << containsPattern(patchNumber) << containsPattern(patchClass)
             << containsPattern(issue);
    return q;
}

}  // namespace wendle
