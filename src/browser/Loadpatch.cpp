/*
 * Builds the Loadpatch lookup for one patch issue and joins the software column of its rows into
 * one line, skipping null names and, when asked, the old levels.
 */
#include "browser/Loadpatch.h"

#include "database/Schema.h"

using wendle::database::Query;
namespace field = wendle::database::field;
namespace table = wendle::database::table;

namespace wendle::browser {

Query loadpatchQuery(const QString& patchNumber, const QString& issue) {
    Query q;
    q.table = table::Loadpatch;
    q.where = q.like(patchNumber, field::PatchNumber) + QStringLiteral(" AND ") +
              q.like(issue, field::Issue);
    q.orderBy = q.field(field::Software) + QStringLiteral(" COLLATE NOCASE");
    return q;
}

QString loadpatchText(const QStringList& softwareValues, bool keepOldLevels) {
    static const QStringList oldLevels{QStringLiteral("2.1."), QStringLiteral("2.3."),
                                       QStringLiteral("2.4."), QStringLiteral("3.1.")};
    QString text;
    for (const QString& software : softwareValues) {
        if (software.isNull()) {
            continue;  // a row without a software name has nothing to show
        }
        // Only the first four characters are compared, so "2.1.05" is dropped in the main window
        // while "2.10" is kept.
        if (!keepOldLevels && oldLevels.contains(software.left(4))) {
            continue;
        }
        text += software + QStringLiteral(", ");
    }
    // Removes just the trailing ", " the loop leaves; with nothing kept the text stays empty.
    if (text.size() > 2) {
        text.chop(2);
    }
    return text;
}

}  // namespace wendle::browser
