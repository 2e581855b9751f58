#pragma once

#include <QAbstractTableModel>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "switches/SwitchListing.h"
#include "switches/SwitchRow.h"

namespace wendle::switches {

class SwitchRegister;

// "1 switch", "2 switches".
QString switchCount(size_t n);

// The register of one folder as the Switches window shows it: one row per switch, switches
// that need attention first, each cell's text, sort key and tooltip, and the line that says
// what the folder holds or why it shows nothing. It remembers when each listing was read, so
// that a change to the folder reads only the listings that changed. Read-only; the window
// shows it and gives the attention its colour.
class SwitchesModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Role {
        SortRole = Qt::UserRole,  // what a click on the column's header sorts by
        PathRole,                 // the listing's path, in every cell of its row
        NameRole,                 // rows equal in a sorted column stand by this
        AttentionRole,            // the row's Attention, as an int, in every cell of its row
    };

    explicit SwitchesModel(QObject* parent = nullptr);

    // The folder to show, and why the setting names none that can be used (empty when it
    // does). The rows of the folder before are dropped.
    void setFolder(const QString& folder, const QString& settingProblem = QString());
    const QString& folder() const { return m_folder; }
    // Why the folder shows no rows; empty when it was read.
    const QString& problem() const { return m_problem; }

    // Reading the whole folder: its listings as they are now, or none when the folder cannot
    // be read; then the model drops its rows and its problem says why.
    std::optional<std::vector<SwitchListing>> startReading();
    // The rows the register made of those listings, in attention order.
    void setRows(std::vector<SwitchRow> rows, const std::vector<SwitchListing>& listings);

    // The listings of the folder, and those added or changed since they were read.
    struct Changes {
        std::vector<SwitchListing> listings;
        std::vector<SwitchListing> changed;
    };
    // None when the folder cannot be read: reading it whole says why.
    std::optional<Changes> changes() const;
    // Drops the rows of listings gone or changed and reads the changed ones again.
    void apply(const Changes& changes, SwitchRegister& reg);

    const std::vector<SwitchRow>& rows() const { return m_rows; }
    // Every listing read, with or without a row.
    QStringList readPaths() const { return m_seen.keys(); }
    // What the folder holds, or why it shows nothing.
    QString summary() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // When each listing was last read, to tell changed listings from unchanged ones.
    struct Seen {
        QDateTime modified;
        qint64 size = -1;
    };

    QString m_folder;
    QString m_settingProblem;
    QString m_problem;
    std::vector<SwitchRow> m_rows;
    QHash<QString, Seen> m_seen;
};

}  // namespace wendle::switches
