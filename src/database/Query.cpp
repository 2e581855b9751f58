#include "database/Query.h"

#include "database/Sqlite.h"

namespace wendle {

QString Query::selectSql(const QString& columns) const {
    QString sql =
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + quoteIdentifier(table);
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    sql += QStringLiteral(" ORDER BY ");
    sql += orderBy.isEmpty() ? QStringLiteral("rowid") : orderBy + QStringLiteral(", rowid");
    return sql;
}

void Query::bindTo(Statement& statement) const {
    for (int i = 0; i < params.size(); ++i) {
        statement.bind(i + 1, params.at(i));
    }
}

}  // namespace wendle
