#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <vector>

namespace wendle::database {
class DataSource;
}  // namespace wendle::database

namespace wendle::firmware {

// The firmware grid's rows: one header of field names, one row per record of the data
// source's current result, one column per field in field order. Read-only. The rows are read
// once per load, so a table changed later shows at the next load, never half-way.
class FirmwareModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit FirmwareModel(QObject* parent = nullptr);

    // Reads every row of the source's result and leaves its cursor on the first row. Throws
    // DbError when a row cannot be read; the model then keeps what it showed.
    void load(database::DataSource& source);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const QStringList& fieldNames() const { return m_fields; }
    // A row's values; a null QString where the field holds no value.
    const QStringList& row(int index) const { return m_rows.at(static_cast<size_t>(index)); }

private:
    QStringList m_fields;
    std::vector<QStringList> m_rows;
};

}  // namespace wendle::firmware
