#include "old/StatusLookup.h"

#include "database/JetLike.h"
#include "database/Schema.h"
#include "database/Sqlite.h"

namespace wendle {

Query statusLookupQuery(const QString& patchNumber, const QString& patchClass,
                        const QString& issue) {
    Query q;
    q.table = table::FullOut;
    q.where = QStringLiteral("wlike(?1, %1) AND wlike(?2, %2) AND wlike(?3, %3)")
                  .arg(quoteIdentifier(field::PatchNumber), quoteIdentifier(field::Class),
                       quoteIdentifier(field::Issue));
    q.params << containsPattern(patchNumber) << containsPattern(patchClass)
             << containsPattern(issue);
    return q;
}

}  // namespace wendle
