#include "database/Query.h"

#include "database/Sqlite.h"

namespace wendle {

QString Query::field(const QString& name) {
    need({name});
    return quoteIdentifier(name);
}

void Query::need(const QStringList& names) {
    for (const QString& name : names) {
        if (!fields.contains(name, Qt::CaseInsensitive)) {
            fields << name;
        }
    }
}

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
