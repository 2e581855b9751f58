#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "database/Sqlite.h"

namespace wendle::test {

// Changes to a table as someone editing the database by hand might make them, each as a
// step to run on an open database.
using Alteration = std::function<void(Database&)>;

// The table rebuilt without one field; its other fields and its rows stay, in order.
inline Alteration dropField(const QString& table, const QString& field) {
    return [table, field](Database& db) {
        QStringList kept;
        {
            Statement columns(db, QStringLiteral("SELECT * FROM ") + quoteIdentifier(table) +
                                      QStringLiteral(" LIMIT 0"));
            for (int c = 0; c < columns.columnCount(); ++c) {
                if (columns.columnName(c) != field) {
                    kept << quoteIdentifier(columns.columnName(c));
                }
            }
        }
        const QString copy = quoteIdentifier(table + QStringLiteral(" copy"));
        db.exec(QStringLiteral("CREATE TABLE %1 AS SELECT %2 FROM %3 ORDER BY rowid")
                    .arg(copy, kept.join(QStringLiteral(", ")), quoteIdentifier(table)));
        db.exec(QStringLiteral("DROP TABLE ") + quoteIdentifier(table));
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(copy, quoteIdentifier(table)));
    };
}

// The table's rows moved to another table, and a view of that one put in its place.
inline Alteration replaceByView(const QString& table) {
    return [table](Database& db) {
        const QString rows = quoteIdentifier(table + QStringLiteral(" rows"));
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteIdentifier(table), rows));
        db.exec(
            QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2").arg(quoteIdentifier(table), rows));
    };
}

inline Alteration dropTable(const QString& table) {
    return
        [table](Database& db) { db.exec(QStringLiteral("DROP TABLE ") + quoteIdentifier(table)); };
}

}  // namespace wendle::test
