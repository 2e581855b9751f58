/*
 * Builds a Query's SQL piece by piece: each condition helper quotes a field name and notes it
 * among the fields the table must hold, and each value becomes a numbered parameter rather than
 * text in the SQL. selectSql then assembles the statement from table, where and orderBy. bindTo
 * must be called on the statement prepared from that text, so that the nth value in params lands
 * on ?n.
 */
#include "database/Query.h"

#include "database/JetLike.h"
#include "database/Sqlite.h"

namespace wendle::database {

QString Query::field(const QString& name) {
    // Noting the name first means any condition that uses a field also makes the table check
    // demand that field.
    need({name});
    return quoteIdentifier(name);
}

void Query::need(const QStringList& names) {
    for (const QString& name : names) {
        // Compared ignoring case, as requireTable compares names, so "Issue" after "ISSUE" adds
        // nothing and the first spelling stays.
        if (!fields.contains(name, Qt::CaseInsensitive)) {
            fields << name;
        }
    }
}

QString Query::param(const QString& value) {
    // Numbering is 1-based and follows params: with two values already stored, this one gets ?3.
    params << value;
    return QLatin1Char('?') + QString::number(params.size());
}

QString Query::like(const QString& pattern, const QString& fieldName) {
    const QString placeholder = param(pattern);
    return likeCondition(placeholder, field(fieldName));
}

QString Query::contains(const QString& value, const QString& fieldName) {
    return like(containsPattern(value), fieldName);
}

QString Query::containsInAny(const QString& value, const QStringList& fieldNames) {
    // One placeholder serves every term, so three fields add one value to params, not three; an
    // empty field list gives "()".
    const QString placeholder = param(containsPattern(value));
    QStringList terms;
    for (const QString& name : fieldNames) {
        terms << likeCondition(placeholder, field(name));
    }
    return QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

QString Query::selectSql(const QString& columns) const {
    QString sql =
        QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM ") + quoteIdentifier(table);
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    sql += QStringLiteral(" ORDER BY ");
    // rowid is always the last sort key, so rows tied on orderBy, or all rows when there is none,
    // come in table order: orderBy "[ISSUE]" gives "ORDER BY [ISSUE], rowid".
    sql += orderBy.isEmpty() ? QStringLiteral("rowid") : orderBy + QStringLiteral(", rowid");
    return sql;
}

void Query::bindTo(Statement& statement) const {
    for (int i = 0; i < params.size(); ++i) {
        // i + 1 because statement parameters count from 1, matching the numbers param() handed
        // out.
        statement.bind(i + 1, params.at(i));
    }
}

}  // namespace wendle::database
