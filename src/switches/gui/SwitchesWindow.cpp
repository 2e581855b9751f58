#include "switches/gui/SwitchesWindow.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Settings.h"
#include "platform/Cp1252.h"
#include "platform/Dialogs.h"
#include "platform/FileError.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "platform/gui/SecondaryWindow.h"
#include "platform/gui/frmBlank.h"

namespace wendle {

using namespace switches;

namespace {

constexpr int kSortRole = Qt::UserRole;
constexpr int kPathRole = Qt::UserRole + 1;

// Attention is said in the Attention column's text; the colour only makes it easy to see.
QColor attentionColour(Attention attention) {
    switch (attention) {
        case Attention::Withdrawn:
            return QColor(255, 190, 190);
        case Attention::Update:
            return QColor(255, 220, 160);
        case Attention::HigherIssue:
            return QColor(255, 250, 180);
        case Attention::Unreadable:
            return QColor(215, 215, 215);
        case Attention::None:
            break;
    }
    return QColor(Qt::white);
}

QVariant sortKey(const SwitchRow& row, int column, const QString& text) {
    switch (column) {
        case SwitchColumn:
            return text.toLower() + QLatin1Char('\n') + text;
        case DateColumn:
            return row.listingDate;
        case ChangedSinceColumn:
            return row.changedSinceListing ? *row.changedSinceListing : -1;
        case AttentionColumn:
            // Clicking it gives back the opening order.
            return QStringLiteral("%1 ").arg(int(row.attention())) + row.name.toLower();
        default:
            return text.isEmpty() ? -1 : text.toInt();
    }
}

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
    buildMenus();

    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    lblFolder = new QLabel(body);
    lblFolder->setObjectName(QStringLiteral("lblFolder"));
    lblFolder->setWordWrap(true);
    lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grdSwitches = new QTableView(body);
    grdSwitches->setObjectName(QStringLiteral("grdSwitches"));
    layout->addWidget(lblFolder);
    layout->addWidget(grdSwitches, 1);
    setCentralWidget(body);

    m_model = new QStandardItemModel(0, ColumnCount, this);
    // The titles on two or three lines, so that the columns of numbers stay narrow and the
    // Attention column has room.
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("Switch"), QStringLiteral("Listing date"),
         QStringLiteral("Patches\nlisted"), QStringLiteral("Up to\ndate"),
         QStringLiteral("Update\navailable"), QStringLiteral("Withdrawn/\nsuperseded/\nobsolete"),
         QStringLiteral("Higher issue\nnot released"),
         QStringLiteral("Changed by\nthe last update"),
         QStringLiteral("Changed since\nthe listing"), QStringLiteral("Attention")});
    for (int c = 0; c < ColumnCount; ++c) {
        // Every header's first click sorts from the smallest.
        m_model->setHeaderData(c, Qt::Horizontal, Qt::AscendingOrder, Qt::InitialSortOrderRole);
    }
    m_sorted = new QSortFilterProxyModel(this);
    m_sorted->setSourceModel(m_model);
    m_sorted->setSortRole(kSortRole);
    grdSwitches->setModel(m_sorted);
    grdSwitches->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdSwitches->setSelectionMode(QAbstractItemView::SingleSelection);
    grdSwitches->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdSwitches->setTabKeyNavigation(false);  // Tab leaves the table
    grdSwitches->verticalHeader()->hide();
    // No column sorted yet: the rows stand in attention order until a header is clicked.
    grdSwitches->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grdSwitches->setSortingEnabled(true);
    grdSwitches->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    grdSwitches->horizontalHeader()->setSectionResizeMode(AttentionColumn, QHeaderView::Stretch);
    grdSwitches->setWordWrap(false);
    // Enter and a double-click both activate a row.
    connect(grdSwitches, &QAbstractItemView::activated, this,
            [this](const QModelIndex& index) { openReport(index.row()); });

    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    connect(&m_settle, &QTimer::timeout, this, &SwitchesWindow::settle);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        m_folderChanged = true;
        m_settle.start();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
        (path == m_db.path() ? m_databaseChanged : m_folderChanged) = true;
        m_settle.start();
    });

    m_folder = m_settings.switchListingsFolder();
    m_settingProblem = m_settings.switchListingsFolderProblem();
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
    mnuSaveSummary = item("Save &Summary...", "mnuSaveSummary");
    mnuRefresh = item("&Refresh", "mnuRefresh");
    mnuRefresh->setShortcut(QKeySequence::Refresh);
    file->addSeparator();
    mnuExit = item("E&xit", "mnuExit");
    connect(mnuChooseFolder, &QAction::triggered, this, &SwitchesWindow::chooseFolder);
    connect(mnuSaveReport, &QAction::triggered, this, &SwitchesWindow::saveReport);
    connect(mnuSaveSummary, &QAction::triggered, this, &SwitchesWindow::saveSummary);
    connect(mnuRefresh, &QAction::triggered, this, &SwitchesWindow::refresh);
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
}

bool SwitchesWindow::withRegister(const std::function<bool(SwitchRegister&)>& work) {
    if (writing(m_db.db())) {
        // An update is under way on this connection: read its result once it is done.
        m_databaseChanged = true;
        m_settle.start();
        return false;
    }
    m_busy = true;
    bool done = false;
    try {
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
    if (m_busy) {
        m_databaseChanged = true;  // once the one under way is done
        m_settle.start();
        return;
    }
    m_databaseChanged = m_folderChanged = false;
    m_problem = m_settingProblem;
    std::vector<SwitchListing> listings;
    if (m_problem.isEmpty()) {
        try {
            listings = listingsIn(m_folder);
        } catch (const FileError& e) {
            m_problem = e.message();
        }
    }
    if (!m_problem.isEmpty()) {
        m_rows.clear();
        m_seen.clear();
        showRows();
        watch();
        return;
    }
    withRegister([&](SwitchRegister& reg) {
        QElapsedTimer clock;
        clock.start();
        bool shown = false;
        std::optional<std::vector<SwitchRow>> rows = reg.rows(listings, [&](int done, int total) {
            if (clock.elapsed() < m_progressDelayMs) {
                return true;
            }
            shown = true;
            return m_dialogs.progress(
                QStringLiteral("Checking the listings of %1 switches...").arg(total), done, total);
        });
        if (shown) {
            m_dialogs.endProgress();
        }
        if (!rows) {
            statusBar()->showMessage(QStringLiteral(
                "Refresh cancelled: the table shows the listings as they were read before."));
            return false;
        }
        m_rows = std::move(*rows);
        m_seen.clear();
        for (const SwitchListing& l : listings) {
            m_seen.insert(l.path, {l.modified, l.size});
        }
        statusBar()->clearMessage();
        return true;
    });
    showRows();
    watch();
}

void SwitchesWindow::updateChanged() {
    std::vector<SwitchListing> listings;
    try {
        listings = listingsIn(m_folder);
    } catch (const FileError&) {
        refresh();  // the folder itself has gone: say so
        return;
    }
    QSet<QString> present;
    std::vector<SwitchListing> changed;
    for (const SwitchListing& l : listings) {
        present.insert(l.path);
        const auto was = m_seen.constFind(l.path);
        if (was == m_seen.constEnd() || was->modified != l.modified || was->size != l.size) {
            changed.push_back(l);
        }
    }
    withRegister([&](SwitchRegister& reg) {
        std::erase_if(m_rows, [&](const SwitchRow& r) {
            return !present.contains(r.path) ||
                   std::any_of(changed.begin(), changed.end(),
                               [&](const SwitchListing& l) { return l.path == r.path; });
        });
        for (auto it = m_seen.begin(); it != m_seen.end();) {
            it = present.contains(it.key()) ? std::next(it) : m_seen.erase(it);
        }
        for (const SwitchListing& l : changed) {
            m_seen.insert(l.path, {l.modified, l.size});
            if (std::optional<SwitchRow> row = reg.row(l)) {
                m_rows.push_back(std::move(*row));
            }
        }
        sortByAttention(m_rows);
        return true;
    });
    showRows();
    watch();
}

void SwitchesWindow::settle() {
    if (m_busy) {
        m_settle.start();  // after the work under way
        return;
    }
    if (m_databaseChanged) {
        refresh();
    } else if (m_folderChanged) {
        m_folderChanged = false;
        updateChanged();
    }
}

void SwitchesWindow::watch() {
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty()) {
        m_watcher.removePaths(watched);
    }
    QStringList paths{m_db.path()};
    if (QFileInfo(m_folder).isDir()) {
        paths << m_folder;
    }
    for (auto it = m_seen.cbegin(); it != m_seen.cend(); ++it) {
        if (QFileInfo::exists(it.key())) {
            paths << it.key();
        }
    }
    m_watcher.addPaths(paths);
}

void SwitchesWindow::showRows() {
    const QString current =
        currentSwitch().isEmpty()
            ? QString()
            : m_sorted->data(grdSwitches->currentIndex().siblingAtColumn(0), kPathRole).toString();
    m_model->removeRows(0, m_model->rowCount());
    int attention = 0;
    for (const SwitchRow& row : m_rows) {
        const QStringList texts = rowTexts(row);
        QList<QStandardItem*> items;
        for (int c = 0; c < ColumnCount; ++c) {
            auto* item = new QStandardItem(texts[c]);
            item->setData(sortKey(row, c, texts[c]), kSortRole);
            item->setData(row.path, kPathRole);
            item->setBackground(attentionColour(row.attention()));
            item->setForeground(QColor(Qt::black));
            if (c == ChangedColumn && !row.changedPatches.isEmpty()) {
                item->setToolTip(row.changedPatches.join(QStringLiteral(", ")));
            }
            if (c == ChangedSinceColumn && !row.changedSincePatches.isEmpty()) {
                item->setToolTip(row.changedSincePatches.join(QStringLiteral(", ")));
            }
            if (!row.error.isEmpty()) {
                item->setToolTip(row.error);  // in full, wherever the pointer is on the row
            }
            if (c == AttentionColumn && row.needsAttention()) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            if (c >= ListedColumn && c <= ChangedSinceColumn) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            items << item;
        }
        m_model->appendRow(items);
        attention += row.needsAttention() ? 1 : 0;
    }
    const QString shown = QDir::toNativeSeparators(m_folder);
    lblFolder->setText(m_problem.isEmpty()
                           ? QStringLiteral("Listings in %1: %2 switches, %3 needing attention.")
                                 .arg(shown)
                                 .arg(m_rows.size())
                                 .arg(attention)
                           : m_problem +
                                 QStringLiteral(". Choose the folder of switch listings with "
                                                "File, Choose Folder."));
    for (int r = 0; r < m_sorted->rowCount(); ++r) {
        if (m_sorted->data(m_sorted->index(r, 0), kPathRole).toString() == current) {
            grdSwitches->setCurrentIndex(m_sorted->index(r, 0));
            return;
        }
    }
    if (m_sorted->rowCount() > 0) {
        grdSwitches->setCurrentIndex(m_sorted->index(0, 0));
    }
}

QString SwitchesWindow::currentSwitch() const {
    const QModelIndex index = grdSwitches->currentIndex();
    return index.isValid() ? m_sorted->data(index.siblingAtColumn(0)).toString() : QString();
}

void SwitchesWindow::openReport(int row) {
    const QModelIndex index = m_sorted->index(row, 0);
    if (!index.isValid()) {
        return;
    }
    const QString path = m_sorted->data(index, kPathRole).toString();
    const QString name = m_sorted->data(index).toString();
    withRegister([&](SwitchRegister& reg) {
        QByteArray report;
        try {
            report = reg.report(path).report;
        } catch (const FileError& e) {
            m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
            return false;
        }
        if (!m_report || !m_report->isVisible()) {
            m_report = new frmBlank(this);
        }
        m_report->setWindowTitle(QStringLiteral("Wendle - switch ") + name);
        m_report->showText(fromCp1252(report));
        return true;
    });
}

void SwitchesWindow::saveReport() {
    const QModelIndex index = grdSwitches->currentIndex();
    if (!index.isValid()) {
        m_dialogs.messageBox(QStringLiteral("Choose a switch in the table first."));
        return;
    }
    const QString path = m_sorted->data(index.siblingAtColumn(0), kPathRole).toString();
    const QString name = currentSwitch();
    const QString target = m_dialogs.saveFile(
        saveOptions(QStringLiteral("Save Report"), QStringLiteral(".txt"),
                    QStringLiteral("Text Files (*.txt)|*.txt|All Files (*.*)|*.*")),
        QDir::home().filePath(name + QStringLiteral(".txt")));
    if (target.isEmpty()) {
        return;
    }
    withRegister([&](SwitchRegister& reg) {
        try {
            writeFileBytes(target, reg.report(path).report);
        } catch (const FileError& e) {
            m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
            return false;
        }
        statusBar()->showMessage(QStringLiteral("The report of switch %1 is saved in %2.")
                                     .arg(name, QDir::toNativeSeparators(target)));
        return true;
    });
}

void SwitchesWindow::saveSummary() {
    const QString target = m_dialogs.saveFile(
        saveOptions(QStringLiteral("Save Summary"), QStringLiteral(".csv"),
                    QStringLiteral("CSV Files (*.csv)|*.csv|All Files (*.*)|*.*")),
        QDir::home().filePath(QStringLiteral("switches.csv")));
    if (target.isEmpty()) {
        return;
    }
    // In the order shown.
    std::vector<SwitchRow> shown;
    for (int r = 0; r < m_sorted->rowCount(); ++r) {
        const QString path = m_sorted->data(m_sorted->index(r, 0), kPathRole).toString();
        for (const SwitchRow& row : m_rows) {
            if (row.path == path) {
                shown.push_back(row);
            }
        }
    }
    try {
        writeFileBytes(target, csv(shown));
    } catch (const FileError& e) {
        m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
        return;
    }
    statusBar()->showMessage(QStringLiteral("The summary of %1 switches is saved in %2.")
                                 .arg(shown.size())
                                 .arg(QDir::toNativeSeparators(target)));
}

void SwitchesWindow::chooseFolder() {
    const QString chosen =
        m_dialogs.chooseFolder(QStringLiteral("Choose the Folder of Switch Listings"), m_folder);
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
    m_folder = folder;
    m_settingProblem.clear();
    m_rows.clear();
    m_seen.clear();
    refresh();
}

}  // namespace wendle
