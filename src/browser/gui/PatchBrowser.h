#pragma once

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "browser/SearchFilter.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace wendle::database {
class DataSource;
class DbError;
class PatchDatabase;
class Settings;
}  // namespace wendle::database
namespace wendle::platform {
class Dialogs;
class TextBox;
}  // namespace wendle::platform

namespace wendle::browser {

// What both patch windows share: one patch of the result at a time with its level cells,
// the filter menus, Reset, Search Database, the four steps through the result, the Loadpatch
// lookup and Find. The main window browses FULL OUT; the old patches window OLD FULL OUT,
// with fewer filters and the status looked up in FULL OUT (its BrowserTable says which).
class PatchBrowser : public QMainWindow {
    Q_OBJECT

public:
    ~PatchBrowser() override;

    // Handlers and window procedures, public so that other windows can call them.
    void CmdReset_Click();
    // The filter-change step that every filter menu item ends with (not a search).
    void cmdSearch_Click();
    void cmdSearchDatabase_Click();
    void cmdNext_Click();
    void cmdPrevious_Click();
    void cmdFirst_Click();
    void cmdLast_Click();
    void cmdFind_Click();
    void updatesearchtxt();
    void gensearch();
    // The level and the application menu's ticks put in step with the filter.
    void resetallsoftwarelevels();
    void mnuApplicationAllFalse();

    // The window's area below its menu bar. The list windows open at this window's size and
    // need 537 pixels for a page of 35 rows and its note.
    static constexpr QSize kBodySize{976, 540};

    const SearchFilter& filter() const { return m_filter; }
    database::DataSource* data1() const { return Data1; }
    // The window's own handle on the patch database (null until it opened).
    database::PatchDatabase* database() const { return m_db.get(); }

protected:
    PatchBrowser(const BrowserTable& table, platform::Dialogs& dialogs, QWidget* parent);

    // Controls and menu items carry their names as their objectName, so tests find them.
    template <typename T>
    static T* named(T* object, const QString& name) {
        object->setObjectName(name);
        return object;
    }

    // The filter menus, for each window to place among its own menus.
    void addLevelAndApplicationMenus();
    void addStatusMenus();  // Status, Recommended and Incorporated
    QAction* addCommand(const QString& text, const QString& objectName);

    // Opens the patch database in this window's own right, then Data1 over the whole table
    // with the boxes bound to it, the navigation disabled and the filter's start values
    // ticked. On a failed open shows the "ERROR #" box and returns false.
    bool startBrowsing(const database::Settings& settings);
    // A data source of this window on its database, over a whole table until told otherwise.
    database::DataSource* addSource(const QString& name, const QString& table);
    // A source for one of the lookups run for each patch shown, given the lookup's statement
    // for no patch yet. Its table is checked once the window's boxes are bound to it.
    database::DataSource* addLookupSource(const QString& name, const database::Query& lookup);
    // Checks the lookups' tables, each failure in an "ERROR #" box (a lookup over such a
    // table then shows nothing); shows the window and arms the timer of the first Reset,
    // which reports a patch table that fails.
    void showAndStartTimer();
    // The "ERROR #" box: the error's number and description.
    void showError(const database::DbError& error);
    // Shows a field of a source's current row in a box whenever that row changes.
    void bind(database::DataSource* source, QLineEdit* box, const QString& field);
    void bind(database::DataSource* source, platform::TextBox* box, const QString& field);

    // Every move through the result ends with this for the row then shown.
    virtual void rowLookups() = 0;
    // The Loadpatch issues of the shown patch into txtLoadpatch, through the given source.
    void loadpatchLookup(database::DataSource* source);
    // True while the counter shows the prompt: the filter changed since the last search.
    bool filterChangedSinceSearch() const;

    // The small ways the old patches window's handlers have always differed.
    struct Quirks {
        bool busyFilterChange = true;  // the filter-change step shows the hourglass
        bool resetChecksEmpty = true;  // Reset reports an empty table with an empty message
    } m_quirks;

    platform::Dialogs& m_dialogs;
    std::unique_ptr<database::PatchDatabase> m_db;
    SearchFilter m_filter;
    int m_position = 0;
    int m_count = 0;

private:
    // Qt moves the focus off a button that gets disabled onto the next one in the tab order,
    // which along the top row ends on Exit, so Enter could end the program (and after First
    // it pressed Last). Every handler that enables or disables buttons holds one of these:
    // when the outermost ends and the button the focus was meant to be on is disabled, the
    // focus goes to the default button First, or to Find when First is off. So Exit keeps
    // the focus only when the user put it there.
    class SafeFocus {
    public:
        explicit SafeFocus(PatchBrowser& window) : m_window(window) {
            if (m_window.m_handlerDepth++ == 0) {
                m_window.m_intendedFocus = m_window.focusWidget();
            }
        }
        ~SafeFocus() {
            if (--m_window.m_handlerDepth == 0) {
                m_window.settleFocus();
            }
        }
        SafeFocus(const SafeFocus&) = delete;
        SafeFocus& operator=(const SafeFocus&) = delete;

    private:
        PatchBrowser& m_window;
    };
    struct Binding {
        database::DataSource* source;
        QString field;
        std::function<void(const QString&)> show;
    };

    void buildControls();
    bool eventFilter(QObject* watched, QEvent* event) override;
    void pressDefaultButton();
    QAction* addFilterAction(QMenu* menu, const QString& text, const QString& objectName);
    void syncFilterTicks();
    void addBinding(database::DataSource* source, const QString& field,
                    std::function<void(const QString&)> show);
    void showBound(database::DataSource* source);
    bool hasCurrentRow() const;
    void clearShownPatch();
    void setCounter(int position, int count);
    void setNavigation(bool next, bool last, bool previous, bool first);
    void focusOn(QWidget* widget);
    void settleFocus();
    void onLevel(int index);
    void onApplication(int index);
    void onStatus(int index);

    std::vector<Binding> m_bindings;
    std::vector<database::DataSource*> m_lookups;
    // Where the running handler means the focus to be; see SafeFocus.
    QPointer<QWidget> m_intendedFocus;
    int m_handlerDepth = 0;

public:
    // Controls, named as the windows have always named them (also their objectName).
    database::DataSource* Data1 = nullptr;  // the current result, whose row the boxes show
    QTimer* Timer1 = nullptr;               // one-shot start-up timer: the first Reset

    QLineEdit* txtPatch = nullptr;
    QLineEdit* txtIssue = nullptr;
    QLineEdit* txtClass = nullptr;
    QLineEdit* txtRecommended = nullptr;
    QLineEdit* txtStatus = nullptr;
    QLineEdit* txtProduct = nullptr;
    QLineEdit* txtSCTY = nullptr;  // the main window's only
    platform::TextBox* txtDescription = nullptr;
    platform::TextBox* txtApplication = nullptr;
    platform::TextBox* txtReplacement = nullptr;
    std::vector<QLineEdit*> levelBoxes;  // in the order of the table's levels
    std::vector<QLabel*> levelLabels;
    QLineEdit* txtCount = nullptr;            // the total: rows of the table after Reset
    platform::TextBox* txtcounter = nullptr;  // the counter "Patch N of M found." or the prompt
    platform::TextBox* txtSearch = nullptr;   // the search-parameter text
    platform::TextBox* txtLoadpatch = nullptr;

    QPushButton* cmdReset = nullptr;
    QPushButton* cmdSearchDatabase = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdLast = nullptr;
    QPushButton* cmdExit = nullptr;

    std::vector<QAction*> mnuLevels;
    QAction* mnuSoftwareAll = nullptr;
    std::vector<QAction*> mnuApplications;
    QAction* mnuApplicationAll = nullptr;
    std::vector<QAction*> mnuStatuses;  // empty where the table has no status filters
    QAction* mnuStatusAll = nullptr;
    QAction* mnuRecommended = nullptr;
    QAction* mnuIncorporated = nullptr;
};

}  // namespace wendle::browser
