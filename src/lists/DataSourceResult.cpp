/*
 * Adapts a DataSource cursor to ListedResult, so lists can page through a browser's result. The
 * source is held through a QPointer. Once the source is destroyed, atEnd reports true and every
 * read or move throws DbError. The status and chosen level come from callbacks queried at each
 * call, and fieldsRead must name exactly the fields row() reads.
 */
#include "lists/DataSourceResult.h"

#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/Schema.h"
#include "database/SoftwareLevel.h"

using wendle::database::DataSource;
using wendle::database::DbError;
using wendle::database::SoftwareLevel;
namespace dberr = wendle::database::dberr;
namespace field = wendle::database::field;

namespace wendle::lists {

DataSourceResult::DataSourceResult(DataSource& source, ChosenLevel chosenLevel, RowStatus rowStatus)
    : m_source(&source), m_chosenLevel(std::move(chosenLevel)), m_rowStatus(std::move(rowStatus)) {}

DataSource& DataSourceResult::source() const {
    // A null pointer means the DataSource object was destroyed. Moves and field reads then throw
    // NoCurrentRecord, while atEnd only answers true.
    if (!m_source) {
        throw DbError(dberr::NoCurrentRecord, QStringLiteral("No current record."));
    }
    return *m_source;
}

bool DataSourceResult::atEnd() const { return !m_source || !m_source->hasCurrent(); }

void DataSourceResult::moveFirst() { source().moveFirst(); }

void DataSourceResult::moveNext() { source().moveNext(); }

QString DataSourceResult::patchNumber() const { return source().field(field::PatchNumber); }

ListRow DataSourceResult::row() const {
    const DataSource& s = source();
    // Status comes from the rowStatus callback when one is given, otherwise from the STATUS field.
    // levelCell stays std::nullopt until a level is found below.
    ListRow r{s.field(field::PatchNumber), s.field(field::Issue),
              s.field(field::Class),       m_rowStatus ? m_rowStatus() : s.field(field::Status),
              s.field(field::Description), std::nullopt};
    // The callback is asked again for each row, so a level changed between rows takes effect on
    // the next row read.
    if (const SoftwareLevel* level = m_chosenLevel ? m_chosenLevel() : nullptr) {
        r.levelCell = s.field(level->column());
    }
    return r;
}

QStringList DataSourceResult::fieldsRead(bool wholeRows) const {
    QStringList fields{field::PatchNumber};
    if (!wholeRows) {
        return fields;
    }
    fields << field::Issue << field::Class << field::Description;
    // Mirrors row(): STATUS is read only when no callback supplies the status. Keep this function
    // in step with row() whenever either one changes.
    if (!m_rowStatus) {
        fields << field::Status;
    }
    if (const SoftwareLevel* level = m_chosenLevel ? m_chosenLevel() : nullptr) {
        fields << level->column();
    }
    return fields;
}

QString DataSourceResult::levelCaption() const {
    const SoftwareLevel* level = m_chosenLevel ? m_chosenLevel() : nullptr;
    return level ? level->captionText() : QString();
}

}  // namespace wendle::lists
