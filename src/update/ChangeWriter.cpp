/*
 * Writes a change set into LAST UPDATE CHANGES one row at a time while counting the changes of
 * each kind. Construction creates the table when missing, removes its rows and writes the dates
 * row; each write() then encodes one change, storing empty texts as nulls, and adds it to its
 * kind's count.
 */
#include "update/ChangeWriter.h"

#include <QByteArray>
#include <QStringList>

#include "database/Schema.h"
#include "database/Sqlite.h"

using wendle::database::createTable;
using wendle::database::Database;
using wendle::database::lastUpdateChangesFields;
using wendle::database::quoteIdentifier;
using wendle::database::TableCreation;
using wendle::database::TableWriter;
using wendle::database::textColumns;
namespace table = wendle::database::table;

namespace wendle::update {
namespace {

// LAST UPDATE CHANGES as a table of its own, made when missing, without rows.
TableWriter emptiedTable(Database& db) {
    const QStringList fields = lastUpdateChangesFields();
    createTable(db, table::LastUpdateChanges, textColumns(fields), TableCreation::IfMissing);
    // Emptying the table leaves only this update's rows in it.
    db.exec(QStringLiteral("DELETE FROM ") + quoteIdentifier(table::LastUpdateChanges));
    return TableWriter(db, table::LastUpdateChanges, fields);
}

}  // namespace

ChangeWriter::ChangeWriter(Database& db, const QString& previousDate, const QString& newDate)
    : m_writer(emptiedTable(db)), m_counts{previousDate, newDate, {}} {
    // The dates row goes in before any change and is not counted in byKind.
    m_writer.write(QStringList{kDatesKind, {}, {}, {}, previousDate, newDate, {}, {}});
}

void ChangeWriter::write(const ChangeText& c) {
    // Encoded once and indexed by the kind's numeric value, so the array's order has to follow
    // ChangeKind's enumerators.
    static const QByteArray kKindNames[] = {
        kindName(ChangeKind::New).toUtf8(), kindName(ChangeKind::Removed).toUtf8(),
        kindName(ChangeKind::Status).toUtf8(), kindName(ChangeKind::Recommended).toUtf8(),
        kindName(ChangeKind::Replacement).toUtf8()};
    const auto kind = static_cast<size_t>(c.kind);
    m_row.clear();
    m_row.addUtf8(std::string_view(kKindNames[kind].constData(),
                                   static_cast<size_t>(kKindNames[kind].size())));
    for (std::string_view v : {c.patchNumber, c.issue, c.patchClass, c.oldValue, c.newValue,
                               c.descriptionLine, c.recommended}) {
        // An empty view becomes NULL, the form ChangeText's no value takes in the table.
        if (v.empty()) {
            m_row.addNull();
        } else {
            m_row.addUtf8(v);
        }
    }
    m_writer.write(m_row);
    // at() throws for a kind beyond the array instead of counting past its end.
    ++m_counts.byKind.at(kind);
}

}  // namespace wendle::update
