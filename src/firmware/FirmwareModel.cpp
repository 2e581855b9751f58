/*
 * Holds a copy of a data source's current result as strings for a read-only Qt grid. load walks
 * the source's cursor once, collecting every field of every record, and then swaps the copy in. A
 * changed field list resets the whole model, while an unchanged one is reported to the view as a
 * row removal followed by a row insertion. The view reads display and tooltip text through data;
 * the headers show field names across and one-based row numbers down.
 */
#include "firmware/FirmwareModel.h"

#include "database/DataSource.h"

using wendle::database::DataSource;

namespace wendle::firmware {

FirmwareModel::FirmwareModel(QObject* parent) : QAbstractTableModel(parent) {}

void FirmwareModel::load(DataSource& source) {
    const QStringList fields = source.fieldNames();
    std::vector<QStringList> rows;
    rows.reserve(static_cast<size_t>(source.recordCount()));
    // An empty result skips the cursor walk entirely, so moveFirst is never called on it.
    if (source.recordCount() > 0) {
        for (source.moveFirst(); !source.isEOF(); source.moveNext()) {
            QStringList values;
            values.reserve(fields.size());
            for (const QString& f : fields) {
                values << source.field(f);
            }
            rows.push_back(std::move(values));
        }
        source.moveFirst();
    }

    // The first load that has any fields always takes this path, since m_fields starts empty.
    if (fields != m_fields) {
        beginResetModel();
        m_fields = fields;
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    // Same columns: replace the rows only, so the view keeps its column widths and hidden
    // columns, which are set once when the window loads.
    if (!m_rows.empty()) {
        beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
        m_rows.clear();
        endRemoveRows();
    }
    if (!rows.empty()) {
        beginInsertRows(QModelIndex(), 0, static_cast<int>(rows.size()) - 1);
        m_rows = std::move(rows);
        endInsertRows();
    }
}

int FirmwareModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FirmwareModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_fields.size());
}

QVariant FirmwareModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) {
        return QVariant();
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return QVariant();
    }
    const QStringList& values = row(index.row());
    // A row shorter than the field list shows empty cells in its last columns instead of failing.
    return index.column() < values.size() ? values.at(index.column()) : QString();
}

QVariant FirmwareModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) {
        return QVariant();
    }
    if (orientation == Qt::Horizontal) {
        return section >= 0 && section < m_fields.size() ? m_fields.at(section) : QVariant();
    }
    return section + 1;
}

Qt::ItemFlags FirmwareModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace wendle::firmware
