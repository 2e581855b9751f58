#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "database/Sqlite.h"

namespace wendle::test {

// Changes to a table as someone editing the database by hand might make them, each as a
// step to run on an open database.
using Alteration = std::function<void(database::Database&)>;

// The table rebuilt without one field; its other fields and its rows stay, in order.
inline Alteration dropField(const QString& table, const QString& field) {
    return [table, field](database::Database& db) {
        QStringList kept;
        {
            database::Statement columns(db, QStringLiteral("SELECT * FROM ") +
                                                database::quoteIdentifier(table) +
                                                QStringLiteral(" LIMIT 0"));
            for (int c = 0; c < columns.columnCount(); ++c) {
                if (columns.columnName(c) != field) {
                    kept << database::quoteIdentifier(columns.columnName(c));
                }
            }
        }
        const QString copy = database::quoteIdentifier(table + QStringLiteral(" copy"));
        db.exec(QStringLiteral("CREATE TABLE %1 AS SELECT %2 FROM %3 ORDER BY rowid")
                    .arg(copy, kept.join(QStringLiteral(", ")), database::quoteIdentifier(table)));
        db.exec(QStringLiteral("DROP TABLE ") + database::quoteIdentifier(table));
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                    .arg(copy, database::quoteIdentifier(table)));
    };
}

// The table's rows moved to another table, and a view of that one put in its place.
inline Alteration replaceByView(const QString& table) {
    return [table](database::Database& db) {
        const QString rows = database::quoteIdentifier(table + QStringLiteral(" rows"));
        db.exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                    .arg(database::quoteIdentifier(table), rows));
        db.exec(QStringLiteral("CREATE VIEW %1 AS SELECT * FROM %2")
                    .arg(database::quoteIdentifier(table), rows));
    };
}

inline Alteration dropTable(const QString& table) {
    return [table](database::Database& db) {
        db.exec(QStringLiteral("DROP TABLE ") + database::quoteIdentifier(table));
    };
}

}  // namespace wendle::test
