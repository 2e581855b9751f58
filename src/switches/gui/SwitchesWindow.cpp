/*
 * Shows one folder's register of switches and keeps it in step with the disk. A SwitchesModel
 * holds the rows, and the SwitchSort proxy above it adds attention colours and orders equal rows
 * by name; every row number the window handles is a row of that proxy. A refresh reads the folder
 * through startReading, has a SwitchRegister made in withRegister turn the listings into rows, and
 * gives them to the model. It then lays out the table, rereads an open report and rewatches the
 * paths. Watcher signals only mark what went stale; once changes pause, settle chooses a full
 * refresh or a read of the changed listings, never while m_busy is set.
 */
#include "switches/gui/SwitchesWindow.h"

#include <QAction>
#include <QBrush>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFont>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QSortFilterProxyModel>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <optional>

#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Settings.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/FileError.h"
#include "platform/FileName.h"
#include "platform/FixedPath.h"
#include "platform/ProtectedInputs.h"
#include "platform/TextFile.h"
#include "platform/gui/KeyboardAccess.h"
#include "platform/gui/SecondaryWindow.h"
#include "platform/gui/TextBox.h"
#include "platform/gui/frmBlank.h"
#include "switches/SwitchColumns.h"
#include "switches/SwitchCsv.h"
#include "switches/SwitchRegister.h"
#include "switches/SwitchesModel.h"

using wendle::database::DbError;
using wendle::database::PatchDatabase;
using wendle::database::Settings;
using wendle::lists::CheckOptions;
using wendle::platform::Dialogs;
using wendle::platform::FileError;
using wendle::platform::frmBlank;
using wendle::platform::fromCp1252;
using wendle::platform::makeSecondaryWindow;
using wendle::platform::nameControl;
using wendle::platform::ProtectedInputs;
using wendle::platform::withAccessKey;
using wendle::platform::writeFileBytes;
namespace fixedpath = wendle::platform::fixedpath;

namespace wendle::switches {

namespace {

// Attention is said in the Attention column's text; the colour only makes it easy to see.
QColor attentionColour(Attention attention) {
    switch (attention) {
        case Attention::Withdrawn:
            return QColor(255, 190, 190);
        case Attention::Update:
            return QColor(255, 220, 160);
        case Attention::HigherIssue:
            return QColor(255, 250, 180);
        case Attention::NotInTable:
            return QColor(210, 225, 255);
        case Attention::Unreadable:
            return QColor(215, 215, 215);
        case Attention::None:
            break;
    }
    // None gets white, as does any value the switch above does not name.
    return QColor(Qt::white);
}

// The longest name the Switch column makes room for, in average characters; a longer one
// is elided and shown whole in its tooltip, so that the Attention column keeps its room.
constexpr int kNameColumnChars = 28;

// The digit of a column's sort shortcut: 1 to 9 for the first nine, 0 for Attention; none
// for the others (the Sort menu reaches them).
std::optional<Qt::Key> sortShortcutKey(int column) {
    // Key_1 to Key_9 are consecutive codes, so column 0 gets Key_1 and column 8 gets Key_9; an
    // Attention column among the first nine keeps the digit of its place, since this test comes
    // first.
    if (column < 9) {
        return Qt::Key(Qt::Key_1 + column);
    }
    if (column == AttentionColumn) {
        return Qt::Key_0;
    }
    return std::nullopt;
}

// Rows equal in the sorted column stand by name, as they do in the opening order. The
// attention the model gives each row is shown in colour as well.
class SwitchSort : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    // Only the look is added here: the background comes from the row's attention, the text is
    // always black so it reads on the light colours, and bold marks the Attention cell of a row
    // that needs attention. Font is answered here for every cell, so no font from the model
    // reaches the view; all other roles pass through.
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) {
            return QSortFilterProxyModel::data(index, role);
        }
        switch (role) {
            case Qt::BackgroundRole:
                return QBrush(attentionColour(attention(index)));
            case Qt::ForegroundRole:
                return QBrush(QColor(Qt::black));
            case Qt::FontRole:
                if (index.column() == AttentionColumn && attention(index) != Attention::None) {
                    QFont bold;
                    bold.setBold(true);
                    return bold;
                }
                return QVariant();
            default:
                return QSortFilterProxyModel::data(index, role);
        }
    }

protected:
    // Compares the SortRole values first; the name decides only when QVariant::compare finds them
    // Equivalent. Example: two rows with sort key 3 named "B2" and "A1" stand "A1" then "B2". A
    // descending sort calls this with its arguments swapped, so equal rows then stand by name the
    // other way round. QString's < compares by code point, so case counts.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
        const QVariant a = left.data(sortRole());
        const QVariant b = right.data(sortRole());
        if (const QPartialOrdering order = QVariant::compare(a, b);
            order != QPartialOrdering::Equivalent) {
            return order == QPartialOrdering::Less;
        }
        return left.siblingAtColumn(SwitchColumn).data(SwitchesModel::NameRole).toString() <
               right.siblingAtColumn(SwitchColumn).data(SwitchesModel::NameRole).toString();
    }

private:
    // The model gives the attention as an int under AttentionRole; it is cast back to the enum
    // here.
    static Attention attention(const QModelIndex& index) {
        return Attention(index.data(SwitchesModel::AttentionRole).toInt());
    }
};

// Where a saved file is proposed: the user's documents, else home; never the folder of
// listings itself, where a report named after its switch would take a listing's place and a
// file of any name would count as a switch (a folder below it is never read as listings).
QString saveFolder(const QString& listingsFolder) {
    // The listings folder is matched two ways. One is its cleaned absolute path. The other is its
    // canonical path, which resolves links but is empty for a path that does not exist, hence the
    // isEmpty guard. Example: if Documents is a link to the listings folder, the plain paths
    // differ but the canonical ones match, and home is tried instead.
    const QString listings = QDir::cleanPath(QFileInfo(listingsFolder).absoluteFilePath());
    const auto isListings = [&](const QString& folder) {
        const QFileInfo info(folder);
        return QDir::cleanPath(info.absoluteFilePath()) == listings ||
               (!info.canonicalFilePath().isEmpty() &&
                info.canonicalFilePath() == QFileInfo(listings).canonicalFilePath());
    };
    // Documents is tried first, then home; an empty location, one that is not a folder, or the
    // listings folder itself is passed over.
    for (const QString& folder :
         {QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), QDir::homePath()}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir() && !isListings(folder)) {
            return folder;
        }
    }
    // Both were passed over: the folder that holds the listings folder, e.g. /data for
    // /data/switches.
    return QFileInfo(listings).absolutePath();
}

// Bundles the save dialog's options; the filter strings given below pair a description with a
// pattern, separated by '|'.
Dialogs::OpenFileOptions saveOptions(const QString& title, const QString& extension,
                                     const QString& filter) {
    Dialogs::OpenFileOptions options;
    options.title = title;
    options.defaultExtension = extension;
    options.filter = filter;
    options.filterIndex = 1;
    return options;
}

}  // namespace

SwitchesWindow::SwitchesWindow(PatchDatabase& db, Settings& settings, Dialogs& dialogs,
                               QWidget* owner)
    : m_db(db), m_settings(settings), m_dialogs(dialogs) {
    makeSecondaryWindow(*this, QStringLiteral("frmSwitches"), QStringLiteral("Switches"));

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    lblFolder = new QLabel(body);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    lblFolder->setWordWrap(true);
    lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grdSwitches = new QTableView(body);
    grdSwitches->setObjectName(QStringLiteral("grdSwitches"));
    nameControl(grdSwitches, QStringLiteral("Switches"),
                QStringLiteral("One row for each switch listing; Enter opens its report."));
    layout->addWidget(lblFolder);
    layout->addWidget(grdSwitches, 1);
    setCentralWidget(body);

    m_model = new SwitchesModel(this);
    // The constructor itself calls no refresh; the rows come with a call to refresh.
    m_model->setFolder(m_settings.switchListingsFolder(), m_settings.switchListingsFolderProblem());
    // Heard before the sorted view hears of it, while the view still has its current row: the
    // switch is made current again once the new rows are shown.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        // This slot is connected before the proxy is given the model, so Qt calls it first, while
        // the view's current index still points at the old row. A path already kept is not
        // overwritten, so when the model resets more than once before showRows, the row current
        // before the first reset is the one restored.
        if (!m_currentBefore) {
            m_currentBefore = currentPath();
        }
    });
    m_sorted = new SwitchSort(this);
    m_sorted->setSourceModel(m_model);
    // lessThan reads sortRole(), so the header sorts by SortRole and not by the text shown.
    m_sorted->setSortRole(SwitchesModel::SortRole);
    grdSwitches->setModel(m_sorted);
    grdSwitches->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSwitches->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSwitches->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSwitches->setTabKeyNavigation(false);  // Tab leaves the table
    grdSwitches->verticalHeader()->hide();
    // No column sorted yet: the rows stand in attention order until a header is clicked.
    grdSwitches->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grdSwitches->setSortingEnabled(true);
    QHeaderView* header = grdSwitches->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    // The name takes at most its share (fitNameColumn), so that Attention always has the
    // room its text needs.
    header->setSectionResizeMode(SwitchColumn, QHeaderView::Interactive);
    grdSwitches->setTextElideMode(Qt::ElideRight);
    grdSwitches->setWordWrap(false);
    buildMenus();
    // Enter and a double-click both activate a row.
    connect(grdSwitches, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { openReport(index.row()); });

    // markStale restarts this single-shot timer, so a burst is read once: three saves 100 ms apart
    // trigger settle 300 ms after the last.
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &SwitchesWindow::settle);
    // A change in the folder or in a watched listing asks only for the listings; a change to the
    // database file asks for everything, since the rows are checked against the database.
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { markStale(Stale::Listings); });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        markStale(path == m_db.path() ? Stale::Everything : Stale::Listings);
    });

    if (owner) {
        setGeometry(owner->geometry());
        connect(owner, &QObject::destroyed, this, &QWidget::close);
    }
}

SwitchesWindow::~SwitchesWindow() = default;

void SwitchesWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    const auto item = [file](const char* text, const char* name) {
        QAction* action = file->addAction(QString::fromLatin1(text));
        action->setObjectName(QString::fromLatin1(name));
        return action;
    };
    mnuChooseFolder = item("Choose &Folder...", "mnuChooseFolder");
    mnuSaveReport = item("&Save Report...", "mnuSaveReport");
    mnuSaveSummary = item("Save Su&mmary...", "mnuSaveSummary");
    mnuRefresh = item("&Refresh", "mnuRefresh");
    // The platform's standard Refresh key.
    mnuRefresh->setShortcut(QKeySequence::Refresh);
    file->addSeparator();
    mnuExit = item("E&xit", "mnuExit");
    connect(mnuChooseFolder, &QAction::triggered, this, &SwitchesWindow::chooseFolder);
    connect(mnuSaveReport, &QAction::triggered, this, &SwitchesWindow::saveReport);
    connect(mnuSaveSummary, &QAction::triggered, this, &SwitchesWindow::saveSummary);
    connect(mnuRefresh, &QAction::triggered, this, &SwitchesWindow::refresh);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    // The headers sort by a click; the Sort menu does the same from the keyboard, one item
    // for each column (Ctrl+1 to Ctrl+9 for the first nine, Ctrl+0 for Attention).
    QMenu* sort = menuBar()->addMenu(QStringLiteral("&Sort"));
    sort->setObjectName(QStringLiteral("mnuSort"));
    QString taken;
    for (const ColumnInfo& info : columnInfo()) {
        const int c = info.column;
        QAction* action = sort->addAction(withAccessKey(info.title, taken));
        // Object names follow the column number, e.g. mnuSort0 for the first column.
        action->setObjectName(QStringLiteral("mnuSort%1").arg(c));
        if (const std::optional<Qt::Key> key = sortShortcutKey(c)) {
            action->setShortcut(QKeySequence(Qt::CTRL | *key));
        }
        // c is captured by value, so each item sorts its own column.
        connect(action, &QAction::triggered, this, [this, c] { sortByColumn(c); });
        mnuSortColumns.push_back(action);
    }
}

void SwitchesWindow::sortByColumn(int column) {
    // As a header click: the first choice sorts from the smallest, the next turns it round.
    const QHeaderView* header = grdSwitches->horizontalHeader();
    // Example: with the indicator on column 2 ascending, choosing 2 gives descending and choosing
    // it again gives ascending; choosing 3 then gives ascending. At start the indicator is -1, so
    // the first choice is always ascending.
    const Qt::SortOrder order = header->sortIndicatorSection() == column &&
                                        header->sortIndicatorOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    grdSwitches->sortByColumn(column, order);
}

bool SwitchesWindow::withRegister(const std::function<bool(SwitchRegister&)>& work) {
    if (m_db.db().inTransaction()) {  // what it would read is not yet the table
        // An update is under way on this connection: read its result once it is done.
        markStale(Stale::Everything);
        // Nothing runs now: settle retries with a full refresh later, and false tells the caller
        // that work did not run.
        return false;
    }
    // m_busy stays set for the whole of work, so a refresh or settle reached while it runs is
    // deferred instead of running inside this register.
    m_busy = true;
    bool done = false;
    try {
        // A new register is made for each call and lives only as long as work.
        SwitchRegister reg(m_db.db(),
                           CheckOptions{m_settings.supportEmail(), fixedpath::Report, nullptr});
        done = work(reg);
    } catch (const DbError& e) {
        m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
    }
    m_busy = false;
    return done;
}

void SwitchesWindow::refresh() {
    // Reached while a register works: deferred as a full refresh.
    if (m_busy) {
        markStale(Stale::Everything);  // once the one under way is done
        return;
    }
    // Cleared before reading, so a change that arrives during the read marks the table stale
    // again.
    m_stale = Stale::Nothing;
    const std::optional<std::vector<SwitchListing>> listings = m_model->startReading();
    // The folder could not be read: the model has dropped its rows and holds the reason. Layout,
    // report and watch still run, so the label says why and the watcher sees the folder when it
    // comes.
    if (!listings) {
        showRows();
        refreshReport();
        watch();
        return;
    }
    withRegister([&](SwitchRegister& reg) {
        QElapsedTimer clock;
        clock.start();
        bool shown = false;
        // The progress callback answers true, carry on, for the first m_progressDelayMs ms without
        // showing anything; after that it shows the dialog and returns its answer. Example: with
        // the default 500 ms, a check that ends in 300 ms shows no dialog. Rows of none are taken
        // as a Cancel.
        std::optional<std::vector<SwitchRow>> rows = reg.rows(*listings, [&](int done, int total) {
            if (clock.elapsed() < m_progressDelayMs) {
                return true;
            }
            shown = true;
            return m_dialogs.progress(
                QStringLiteral("Checking the listings of %1...").arg(switchCount(size_t(total))),
                done, total);
        });
        // endProgress is called only when the dialog was shown.
        if (shown) {
            m_dialogs.endProgress();
        }
        if (!rows) {
            statusBar()->showMessage(QStringLiteral(
                "Refresh cancelled: the table shows the listings as they were read before."));
            return false;
        }
        // The listings go with the rows, so the model can record when each listing was read.
        m_model->setRows(std::move(*rows), *listings);
        statusBar()->clearMessage();
        return true;
    });
    // Runs whether or not the register ran, so the label and the watched paths always match the
    // model.
    showRows();
    refreshReport();
    watch();
}

void SwitchesWindow::updateChanged() {
    // changes() is none when the folder cannot be read; refresh reads it whole and puts the reason
    // in the label.
    const std::optional<SwitchesModel::Changes> changes = m_model->changes();
    if (!changes) {
        refresh();  // the folder itself has gone: say so
        return;
    }
    // If the connection is in a transaction, withRegister skips apply and marks everything stale,
    // so the changes are read by a full refresh later.
    withRegister([&](SwitchRegister& reg) {
        m_model->apply(*changes, reg);
        return true;
    });
    showRows();
    refreshReport();
    watch();
}

void SwitchesWindow::markStale(Stale what) {
    // Stale is ordered Nothing, Listings, Everything, so the larger wins: Listings then Everything
    // gives Everything, and a later Listings does not lower it.
    m_stale = std::max(m_stale, what);
    m_settle.start();
}

void SwitchesWindow::settle() {
    // While a register works, the timer restarts and the pending mark is kept.
    if (m_busy) {
        m_settle.start();  // after the work under way
        return;
    }
    if (m_stale == Stale::Everything ||
        (m_stale == Stale::Listings && !m_model->problem().isEmpty())) {
        // A folder that could not be read before may be there now: read it whole.
        refresh();
    } else if (m_stale == Stale::Listings) {
        // Cleared before updateChanged, so any change seen during the update is marked again; when
        // nothing is stale, settle does nothing.
        m_stale = Stale::Nothing;
        updateChanged();
    }
}

void SwitchesWindow::watch() {
    // Every watched path is removed and the list built again, since the folder, its listings and
    // which of them exist may have changed.
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty()) {
        m_watcher.removePaths(watched);
    }
    // The database file is always watched.
    QStringList paths{m_db.path()};
    const QString& folder = m_model->folder();
    if (QFileInfo(folder).isDir()) {
        paths << folder;
    } else if (!folder.isEmpty()) {
        // A folder not made yet: its nearest folder that is there shows when it comes.
        QString parent = QFileInfo(folder).absolutePath();
        // Climbs until an existing folder or the root, where absolutePath gives back the path
        // itself. Example: for /a/b/c with only /a there, /a/b is tried and then /a is watched.
        while (!QFileInfo(parent).isDir() && parent != QFileInfo(parent).absolutePath()) {
            parent = QFileInfo(parent).absolutePath();
        }
        if (QFileInfo(parent).isDir()) {
            paths << parent;
        }
    }
    // Each listing read is watched as a file, so a save into it is seen; only paths that exist are
    // added.
    for (const QString& path : m_model->readPaths()) {
        if (QFileInfo::exists(path)) {
            paths << path;
        }
    }
    m_watcher.addPaths(paths);
}

void SwitchesWindow::showRows() {
    // value_or takes the path kept before a model reset, else the current one; it is reset so the
    // next reset records afresh.
    const QString current = m_currentBefore.value_or(currentPath());
    m_currentBefore.reset();
    // The name column is sized before the window is widened, since widening measures the header's
    // whole length.
    fitNameColumn();
    widenToColumns();
    lblFolder->setText(m_model->summary());
    // The rows are searched in the proxy's order. The row with the kept path becomes current, else
    // the first row; with no rows, nothing is made current.
    for (int r = 0; r < m_sorted->rowCount(); ++r) {
        if (m_sorted->data(m_sorted->index(r, 0), SwitchesModel::PathRole).toString() == current) {
            grdSwitches->setCurrentIndex(m_sorted->index(r, 0));
            return;
        }
    }
    if (m_sorted->rowCount() > 0) {
        grdSwitches->setCurrentIndex(m_sorted->index(0, 0));
    }
}

QString SwitchesWindow::currentPath() const {
    // Empty when no index is current or the first column's text is empty; otherwise the PathRole
    // of the current row's first cell.
    return currentSwitch().isEmpty()
               ? QString()
               : m_sorted
                     ->data(grdSwitches->currentIndex().siblingAtColumn(0), SwitchesModel::PathRole)
                     .toString();
}

QString SwitchesWindow::currentSwitch() const {
    const QModelIndex index = grdSwitches->currentIndex();
    // The switch is the display text of the current row's first column, whichever column is
    // current.
    return index.isValid() ? m_sorted->data(index.siblingAtColumn(0)).toString() : QString();
}

const QString& SwitchesWindow::folder() const { return m_model->folder(); }

void SwitchesWindow::openReport(int row) {
    // row is a proxy row; one out of range gives an invalid index and nothing happens.
    const QModelIndex index = m_sorted->index(row, 0);
    if (!index.isValid()) {
        return;
    }
    const QString path = m_sorted->data(index, SwitchesModel::PathRole).toString();
    const QString name = m_sorted->data(index).toString();
    withRegister([&](SwitchRegister& reg) {
        QByteArray report;
        try {
            // A listing that cannot be read is reported, and no window is opened or changed.
            report = reg.report(path).report;
        } catch (const FileError& e) {
            m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
            return false;
        }
        // m_report is a QPointer, so it is null once its window is deleted. A missing or hidden
        // window is replaced by a new one placed beside this one; a visible one keeps its place
        // and is reused.
        if (!m_report || !m_report->isVisible()) {
            m_report = new frmBlank(this);
            placeBeside(*m_report);
        }
        // Kept so that refreshReport can read the same listing again and keep its title.
        m_reportPath = path;
        m_reportName = name;
        m_report->setWindowTitle(QStringLiteral("Wendle - switch ") + name);
        // The report's bytes are decoded by fromCp1252 before they are shown.
        m_report->showText(fromCp1252(report));
        return true;
    });
}

void SwitchesWindow::refreshReport() {
    if (!m_report || !m_report->isVisible() || m_reportPath.isEmpty()) {
        return;
    }
    const std::vector<SwitchRow>& rows = m_model->rows();
    // The report's listing is looked for among the model's rows; a listing gone from the table is
    // not read again.
    const bool listed = std::any_of(rows.begin(), rows.end(),
                                    [&](const SwitchRow& r) { return r.path == m_reportPath; });
    QByteArray report;
    QString stale;
    if (!listed) {
        stale = QStringLiteral("the listing is no longer in the table");
    } else {
        // If withRegister does not run because a transaction is open, report stays empty and the
        // title says "not read"; the full refresh marked then comes back here.
        withRegister([&](SwitchRegister& reg) {
            try {
                report = reg.report(m_reportPath).report;
            } catch (const FileError& e) {
                stale = e.message();
            }
            return true;
        });
    }
    // Example title: "Wendle - switch X (out of date: the listing is no longer in the table)".
    if (!stale.isEmpty() || report.isEmpty()) {
        // The text stays as it was read, and says that it is no longer the listing's.
        m_report->setWindowTitle(
            QStringLiteral("Wendle - switch %1 (out of date: %2)")
                .arg(m_reportName, stale.isEmpty() ? QStringLiteral("not read") : stale));
        return;
    }
    m_report->setWindowTitle(QStringLiteral("Wendle - switch ") + m_reportName);
    // The text is replaced in place; the window and its place are kept.
    m_report->Text1->setPlainText(fromCp1252(report));
}

void SwitchesWindow::placeBeside(QWidget& window) const {
    // Beside this window where the screen has room, else as far from over it as it can be.
    const QRect here = frameGeometry();
    QRect place = window.geometry();
    const QScreen* screen = this->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    // frameWidth is the frame's width less the client width, the borders of both sides together. x
    // puts the new window's client area past this frame plus half that amount, one side's border.
    const int frameWidth = here.width() - geometry().width();
    int x = here.right() + 1 + frameWidth / 2;
    // Example on a screen from 0 to 1919: this frame spans 100 to 1300 and the client is 1185
    // wide, so frameWidth is 16 and x is 1309. An 800-wide window would end at 2109, past the
    // edge. The left side gives 100 - 800 - 16 = -716, off the screen, so x is max(0, 1920 - 800)
    // = 1120.
    if (room.isValid() && x + place.width() > room.right() + 1) {
        const int left = here.left() - place.width() - frameWidth;
        x = left >= room.left() ? left : std::max(room.left(), room.right() + 1 - place.width());
    }
    if (x == place.x()) {
        x += 40;  // no room either side: at least not exactly over it
    }
    // Only x changes; the window's top and size are kept.
    place.moveLeft(x);
    window.setGeometry(place);
}

void SwitchesWindow::showEvent(QShowEvent* event) {
    // The base handles the show first; before it the window is not visible and widenToColumns
    // would return at once.
    QMainWindow::showEvent(event);
    widenToColumns();
}

void SwitchesWindow::widenToColumns() {
    if (!isVisible()) {
        return;  // laid out at the show
    }
    // Example: sections totalling 900 pixels in a viewport 780 wide give shortBy 120, so the
    // window grows by 120.
    const int shortBy =
        grdSwitches->horizontalHeader()->length() - grdSwitches->viewport()->width();
    if (shortBy <= 0) {
        return;
    }
    QRect place = geometry();
    place.setWidth(place.width() + shortBy);
    if (const QScreen* shown = screen()) {
        const QRect room = shown->availableGeometry();
        // The width is capped at the screen's, and a window that would run off the right edge is
        // moved left to end at it.
        place.setWidth(std::min(place.width(), room.width()));
        if (place.right() > room.right()) {
            place.moveRight(room.right());
        }
    }
    setGeometry(place);
}

void SwitchesWindow::fitNameColumn() {
    QHeaderView* header = grdSwitches->horizontalHeader();
    // Example: an average character of 7 pixels caps the column at 196; a name measuring 150 gets
    // 150, one measuring 300 gets 196 and is elided on the right. The header's own hint keeps the
    // title in view.
    const int cap = grdSwitches->fontMetrics().averageCharWidth() * kNameColumnChars;
    // The cast calls sizeHintForColumn through QAbstractItemView, where it is public; QTableView
    // declares its override protected, and the call still dispatches to it.
    header->resizeSection(
        SwitchColumn,
        std::min(
            std::max(
                static_cast<const QAbstractItemView*>(grdSwitches)->sizeHintForColumn(SwitchColumn),
                header->sectionSizeHint(SwitchColumn)),
            cap));
}

void SwitchesWindow::saveReport() {
    // The current index is a proxy index, so the report saved is that of the row highlighted.
    const QModelIndex index = grdSwitches->currentIndex();
    if (!index.isValid()) {
        m_dialogs.messageBox(QStringLiteral("Choose a switch in the table first."));
        return;
    }
    const QString path =
        m_sorted->data(index.siblingAtColumn(0), SwitchesModel::PathRole).toString();
    const QString name = currentSwitch();
    // The proposed name is the switch's name with .txt, in the folder saveFolder picks; an empty
    // answer means the dialog was cancelled.
    const QString target = m_dialogs.saveFile(
        saveOptions(QStringLiteral("Save Report"), QStringLiteral(".txt"),
                    QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*")),
        QDir(saveFolder(folder())).filePath(name + QStringLiteral(".txt")));
    if (target.isEmpty()) {
        return;
    }
    withRegister([&](SwitchRegister& reg) {
        try {
            // The report is read again from its listing at save time, not copied from the report
            // window; the ProtectedInputs guard lives to the end of the try block, over the write.
            ProtectedInputs listings;
            protectListings(listings, folder());
            writeFileBytes(target, reg.report(path).report);
        } catch (const FileError& e) {
            m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
            return false;
        }
        // Shown only after the write succeeded.
        statusBar()->showMessage(QStringLiteral("The report of switch %1 is saved in %2.")
                                     .arg(name, QDir::toNativeSeparators(target)));
        return true;
    });
}

void SwitchesWindow::saveSummary() {
    const QString target = m_dialogs.saveFile(
        saveOptions(QStringLiteral("Save Summary"), QStringLiteral(".csv"),
                    QStringLiteral("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*")),
        QDir(saveFolder(folder())).filePath(QStringLiteral("switches.csv")));
    if (target.isEmpty()) {
        return;
    }
    // In the order shown.
    std::vector<SwitchRow> shown;
    // Rows are taken in the proxy's order by matching paths, so the CSV follows the sort on
    // screen; each model row with that path is added.
    for (int r = 0; r < m_sorted->rowCount(); ++r) {
        const QString path =
            m_sorted->data(m_sorted->index(r, 0), SwitchesModel::PathRole).toString();
        for (const SwitchRow& row : m_model->rows()) {
            if (row.path == path) {
                shown.push_back(row);
            }
        }
    }
    // No register is needed here: the CSV is made from rows already read, and a write error is
    // shown.
    try {
        ProtectedInputs listings;
        protectListings(listings, folder());
        writeFileBytes(target, csv(shown));
    } catch (const FileError& e) {
        m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
        return;
    }
    statusBar()->showMessage(QStringLiteral("The summary of %1 is saved in %2.")
                                 .arg(switchCount(shown.size()), QDir::toNativeSeparators(target)));
}

void SwitchesWindow::chooseFolder() {
    // The dialog opens at the current folder; an empty answer is a cancel.
    const QString chosen =
        m_dialogs.chooseFolder(QStringLiteral("Choose the Folder of Switch Listings"), folder());
    if (chosen.isEmpty()) {
        return;
    }
    setFolder(chosen);
}

void SwitchesWindow::setFolder(const QString& folder) {
    // The new folder holds for this run even when the settings file cannot keep it.
    if (const QString problem = m_settings.rememberSwitchListingsFolder(folder);
        !problem.isEmpty()) {
        m_dialogs.messageBox(problem, QString(), Dialogs::Icon::Exclamation);
    }
    // The model drops the old folder's rows, and refresh reads the new one and moves the watcher
    // to it.
    m_model->setFolder(folder);
    refresh();
}

}  // namespace wendle::switches
