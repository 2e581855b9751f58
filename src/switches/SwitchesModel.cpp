/*
 * A Qt table model of one folder's switch rows. setFolder empties the model. startReading either
 * lists the folder or records a problem and empties the table. setRows installs rows read
 * elsewhere and remembers each listing's time and size. changes() lists the folder again and picks
 * out listings that are new or differ from what was remembered. apply drops rows of vanished or
 * changed files, reads the changed ones through the register and re-sorts. data() and headerData()
 * serve display, tooltip, alignment and the model's own sort, path, name and attention roles.
 */
#include "switches/SwitchesModel.h"

#include <QDir>
#include <QSet>
#include <algorithm>

#include "platform/FileError.h"
#include "platform/FileName.h"
#include "switches/SwitchColumns.h"
#include "switches/SwitchRegister.h"

using wendle::platform::displayFileName;
using wendle::platform::FileError;

namespace wendle::switches {
namespace {

// The Switch column's text: the name with the file system's bytes made readable.
QString shownText(const SwitchRow& row, int column) {
    const QString text = cellText(row, Column(column));
    // Only the Switch column's text passes through displayFileName; every other column shows
    // cellText unchanged.
    return column == SwitchColumn ? displayFileName(text) : text;
}

QVariant sortKey(const SwitchRow& row, int column, const QString& text) {
    switch (column) {
        case SwitchColumn:
            // Lowercase text, then a newline, then the exact text: case-insensitive first, with
            // exact case breaking ties, since '\n' sorts below every printable character.
            return text.toLower() + QLatin1Char('\n') + text;
        case DateColumn:
            return row.listingDate;
        case ChangedSinceColumn:
            // A row without a recorded update sorts as -1, below a count of 0.
            return row.changedSinceListing ? *row.changedSinceListing : -1;
        case AttentionColumn:
            // Clicking it gives back the opening order.
            return int(row.attention());
        default:
            // Blank cells, such as the counts of a row that could not be checked, sort as -1,
            // below every count.
            return text.isEmpty() ? -1 : text.toInt();
    }
}

QVariant toolTip(const SwitchRow& row, int column) {
    if (column == SwitchColumn) {
        return shownText(row, column);  // the whole name, however it is elided
    }
    if (!row.error.isEmpty()) {
        // An error takes the tooltip of every column but Switch, ahead of the change lists.
        return row.error;  // in full, wherever the pointer is on the row
    }
    if (column == ChangedColumn && !row.changedPatches.isEmpty()) {
        return row.changedPatches.join(QStringLiteral(", "));
    }
    if (column == ChangedSinceColumn && !row.changedSincePatches.isEmpty()) {
        return row.changedSincePatches.join(QStringLiteral(", "));
    }
    return QVariant();
}

}  // namespace

QString switchCount(size_t n) {
    return n == 1 ? QStringLiteral("1 switch") : QStringLiteral("%1 switches").arg(n);
}

SwitchesModel::SwitchesModel(QObject* parent) : QAbstractTableModel(parent) {}

void SwitchesModel::setFolder(const QString& folder, const QString& settingProblem) {
    beginResetModel();
    m_folder = folder;
    m_settingProblem = settingProblem;
    m_rows.clear();
    // Clearing m_seen makes the next changes() treat every listing of the new folder as new.
    m_seen.clear();
    endResetModel();
}

std::optional<std::vector<SwitchListing>> SwitchesModel::startReading() {
    // A problem with the setting is kept and the folder is not listed at all.
    m_problem = m_settingProblem;
    std::vector<SwitchListing> listings;
    if (m_problem.isEmpty()) {
        try {
            listings = listingsIn(m_folder);
        } catch (const FileError& e) {
            m_problem = e.message();
        }
    }
    if (m_problem.isEmpty()) {
        return listings;
    }
    // The table is emptied so that no rows from an earlier read remain beside the problem.
    beginResetModel();
    m_rows.clear();
    m_seen.clear();
    endResetModel();
    return std::nullopt;
}

void SwitchesModel::setRows(std::vector<SwitchRow> rows,
                            const std::vector<SwitchListing>& listings) {
    beginResetModel();
    m_rows = std::move(rows);
    m_seen.clear();
    for (const SwitchListing& l : listings) {
        // Keyed by path, holding the listing's own time and size: this is the baseline changes()
        // compares against.
        m_seen.insert(l.path, {l.modified, l.size});
    }
    endResetModel();
}

// Leaves the model untouched. It returns none when the folder cannot be listed.
std::optional<SwitchesModel::Changes> SwitchesModel::changes() const {
    Changes changes;
    try {
        changes.listings = listingsIn(m_folder);
    } catch (const FileError&) {
        return std::nullopt;
    }
    for (const SwitchListing& l : changes.listings) {
        const auto was = m_seen.constFind(l.path);
        // A file rewritten with the same time and size is not picked out.
        if (was == m_seen.constEnd() || was->modified != l.modified || was->size != l.size) {
            changes.changed.push_back(l);
        }
    }
    return changes;
}

void SwitchesModel::apply(const Changes& changes, SwitchRegister& reg) {
    QSet<QString> present;
    for (const SwitchListing& l : changes.listings) {
        present.insert(l.path);
    }
    const std::vector<SwitchListing>& changed = changes.changed;
    beginResetModel();
    try {
        // A changed listing loses its old row here, so if its new read gives no row (no patch
        // line), it ends up with none.
        std::erase_if(m_rows, [&](const SwitchRow& r) {
            return !present.contains(r.path) ||
                   std::any_of(changed.begin(), changed.end(),
                               [&](const SwitchListing& l) { return l.path == r.path; });
        });
        for (auto it = m_seen.begin(); it != m_seen.end();) {
            // Entries for vanished paths are dropped, so a file that reappears at a path is read
            // anew.
            it = present.contains(it.key()) ? std::next(it) : m_seen.erase(it);
        }
        for (const SwitchListing& l : changed) {
            // Recorded even when the read gives no row, so a file without patch lines is not read
            // again until its time or size changes.
            m_seen.insert(l.path, {l.modified, l.size});
            if (std::optional<SwitchRow> row = reg.row(l)) {
                m_rows.push_back(std::move(*row));
            }
        }
        // arrange also recomputes sameName across all rows, since an added or removed row changes
        // which rows share a name.
        arrange(m_rows);
    } catch (...) {
        // beginResetModel must be matched before the exception leaves.
        endResetModel();  // shows what was read before the failure
        throw;
    }
    endResetModel();
}

QString SwitchesModel::summary() const {
    if (!m_problem.isEmpty()) {
        return m_problem +
               QStringLiteral(". Choose the folder of switch listings with File, Choose Folder.");
    }
    // Unreadable rows count as needing attention too.
    const auto attention = std::count_if(m_rows.begin(), m_rows.end(),
                                         [](const SwitchRow& row) { return row.needsAttention(); });
    return QStringLiteral("Listings in %1: %2, %3 needing attention.")
        .arg(QDir::toNativeSeparators(displayFileName(m_folder)), switchCount(m_rows.size()))
        .arg(attention);
}

int SwitchesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int SwitchesModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SwitchesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount) {
        return QVariant();
    }
    const SwitchRow& row = m_rows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return shownText(row, column);
        case Qt::ToolTipRole:
            return toolTip(row, column);
        case Qt::TextAlignmentRole:
            return columnInfo()[size_t(column)].number
                       ? QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter))
                       : QVariant();
        case SortRole:
            return sortKey(row, column, shownText(row, column));
        case PathRole:
            return row.path;
        case NameRole:
            // The path keeps rows with equal shown names distinct.
            return shownText(row, SwitchColumn).toLower() + QLatin1Char('\n') + row.path;
        case AttentionRole:
            return int(row.attention());
        default:
            return QVariant();
    }
}

QVariant SwitchesModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    const ColumnInfo& info = columnInfo()[size_t(section)];
    switch (role) {
        case Qt::DisplayRole:
            // On two or three lines, so that the columns of numbers stay narrow and the
            // Attention column has room.
            return info.header;
        case Qt::ToolTipRole:
            return info.toolTip;
        case Qt::InitialSortOrderRole:
            // The enum is returned as int.
            return int(Qt::AscendingOrder);  // every header's first click sorts from the smallest
        default:
            return QVariant();
    }
}

Qt::ItemFlags SwitchesModel::flags(const QModelIndex& index) const {
    // Rows can be selected but never edited.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace wendle::switches
