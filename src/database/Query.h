#pragma once

#include <QString>
#include <QStringList>

namespace wendle::database {

class Statement;

// What a data source selects: rows of one table meeting a condition, in an order. The
// condition is SQL text with ?1, ?2 … placeholders; every value goes in params, never into
// the text (param() hands out the placeholders). Without an order of its own the rows come
// in the table's order.
struct Query {
    QString table;
    QString where;
    QStringList params;
    QString orderBy;
    // The table's fields that the statement names or that its reader needs. The table is
    // checked for them before the statement runs, so one that lacks a field fails by name
    // rather than giving an answer.
    QStringList fields;

    static Query wholeTable(const QString& table) { return Query{table, {}, {}, {}, {}}; }
    // A field's name for the condition or the order, noted among the fields.
    QString field(const QString& name);
    // Fields the reader of the result needs besides those the statement names.
    void need(const QStringList& names);
    // The value as the next parameter; its placeholder ("?3") for the condition.
    QString param(const QString& value);

    // The old engine's pattern test: the field's value matches the pattern.
    QString like(const QString& pattern, const QString& fieldName);
    // The contains test: the value occurs in the field.
    QString contains(const QString& value, const QString& fieldName);
    // The value occurs in at least one of the fields: "(… OR …)", one parameter for all.
    QString containsInAny(const QString& value, const QStringList& fieldNames);

    QString selectSql(const QString& columns) const;
    // Binds params to ?1, ?2 … of a statement prepared from selectSql.
    void bindTo(Statement& statement) const;
};

}  // namespace wendle::database
