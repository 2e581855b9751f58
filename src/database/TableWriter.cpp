#include "database/TableWriter.h"

#include "database/PatchRecord.h"
#include "database/Schema.h"

namespace wendle {

TableWriter::TableWriter(Database& db, const QString& tableName, const QStringList& fields)
    : m_fields(static_cast<int>(fields.size())) {
    QStringList columns;
    QStringList marks;
    for (int i = 0; i < m_fields; ++i) {
        columns << quoteIdentifier(fields.at(i));
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    const QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(tableName) +
                        QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                        QLatin1Char(')');
    m_insert = std::make_unique<Statement>(db, sql);
}

void TableWriter::write(const QStringList& values) {
    m_insert->reset();
    for (int i = 0; i < m_fields; ++i) {
        m_insert->bindOptional(i + 1, i < values.size() ? values.at(i) : QString());
    }
    m_insert->step();
}

namespace {

QString stored(const QString& text) { return text.isEmpty() ? QString() : text; }

}  // namespace

QStringList fullOutValues(const PatchRecord& r) {
    QStringList v{stored(r.patchNumber), stored(r.issue),       stored(r.patchClass),
                  stored(r.recommended), stored(r.status),      stored(r.product),
                  stored(r.flags),       stored(r.description), stored(r.application),
                  stored(r.replacement)};
    for (const QString& cell : r.levels) {
        v << stored(cell);
    }
    return v;
}

QStringList oldFullOutValues(const OldPatchRecord& r) {
    QStringList v{stored(r.patchNumber), stored(r.issue),       stored(r.patchClass),
                  stored(r.product),     stored(r.description), stored(r.application),
                  stored(r.replacement)};
    for (const QString& cell : r.levels) {
        v << stored(cell);
    }
    return v;
}

}  // namespace wendle
