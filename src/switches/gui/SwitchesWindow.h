#pragma once

#include <QFileSystemWatcher>
#include <QMainWindow>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

class QAction;
class QLabel;
class QSortFilterProxyModel;
class QTableView;

namespace wendle::platform {
class Dialogs;
class frmBlank;
}  // namespace wendle::platform
namespace wendle::database {
class PatchDatabase;
class Settings;
}  // namespace wendle::database

namespace wendle::switches {

class SwitchRegister;
class SwitchesModel;

// The register of switches: one row per listing of the SwitchListingsFolder, switches that
// need attention first. It watches the folder and the database file, so a listing saved or
// an update run shows without asking. It reads through the database it is given, never
// while that connection is in the middle of writing.
class SwitchesWindow : public QMainWindow {
    Q_OBJECT

public:
    // Takes the owner's position and size; closes when the owner goes away.
    SwitchesWindow(database::PatchDatabase& db, database::Settings& settings,
                   platform::Dialogs& dialogs, QWidget* owner);
    ~SwitchesWindow() override;

    // Every row again, from the folder and the table as they are now.
    void refresh();
    // Opens the report of the switch in the row (of the table as shown) in the report window.
    void openReport(int row);
    // The switch of the current row; empty when no row is current.
    QString currentSwitch() const;
    const QString& folder() const;

    // Progress (and its Cancel) is offered only once a refresh has taken this long.
    void setProgressDelay(int ms) { m_progressDelayMs = ms; }
    // How long the window waits for a burst of changes to end before it reads them.
    static constexpr int kSettleMs = 300;

    QTableView* grdSwitches = nullptr;
    QLabel* lblFolder = nullptr;
    QAction* mnuChooseFolder = nullptr;
    QAction* mnuSaveReport = nullptr;
    QAction* mnuSaveSummary = nullptr;
    QAction* mnuRefresh = nullptr;
    QAction* mnuExit = nullptr;
    std::vector<QAction*> mnuSortColumns;  // Sort: one item for each column, left to right

    // Sorts the table by a column, as a click on its header does.
    void sortByColumn(int column);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // What the table may no longer show as it is, read once the changes settle: the
    // listings of the folder (only those changed are read again), or everything (the
    // database changed, or a reading had to wait).
    enum class Stale { Nothing, Listings, Everything };

    void buildMenus();
    void chooseFolder();
    void saveReport();
    void saveSummary();
    // Reads the listings that were added or changed and drops those removed.
    void updateChanged();
    void settle();
    // Reads what went stale once the changes settle (after the work under way, if any).
    void markStale(Stale what);
    // Runs work with a register, or shows why none can be made; false when it could not run.
    bool withRegister(const std::function<bool(SwitchRegister&)>& work);
    // Lays the table out again and says what the folder holds.
    void showRows();
    // The listing of the current row; none when no row is current.
    QString currentPath() const;
    // Reads the open report's listing again, or marks the report out of date.
    void refreshReport();
    void placeBeside(QWidget& window) const;
    void fitNameColumn();
    // Grows the window, up to the screen's width, until every column is in view.
    void widenToColumns();
    void watch();
    void setFolder(const QString& folder);

    database::PatchDatabase& m_db;
    database::Settings& m_settings;
    platform::Dialogs& m_dialogs;
    SwitchesModel* m_model = nullptr;
    QSortFilterProxyModel* m_sorted = nullptr;
    // The listing current before the model's rows were replaced, to make current again.
    std::optional<QString> m_currentBefore;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    Stale m_stale = Stale::Nothing;
    bool m_busy = false;  // a register is at work: a refresh now would run inside it
    int m_progressDelayMs = 500;
    QPointer<platform::frmBlank> m_report;
    QString m_reportPath;  // the listing the open report was made from
    QString m_reportName;
};

}  // namespace wendle::switches
