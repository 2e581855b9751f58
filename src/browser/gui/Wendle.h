#pragma once

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <memory>
#include <vector>

#include "browser/SearchFilter.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace wendle {

class DataSource;
class Dialogs;
class PatchDatabase;
class Settings;
class TextBox;

// The main window: one patch of the current result at a time, the filter menus, and the
// way to every other window.
class Wendle : public QMainWindow {
    Q_OBJECT

public:
    Wendle(Settings& settings, Dialogs& dialogs, QWidget* parent = nullptr);
    ~Wendle() override;

    // Opens the database and prepares the first screen; shows the window and arms the
    // start-up timer. On failure shows the "ERROR #" box and returns false: the program
    // then ends without the window ever being usable.
    bool load();

    // Handlers and window procedures, public so that other windows can call them.
    void CmdReset_Click();
    void cmdSearch_Click();
    void cmdSearchDatabase_Click();
    void cmdNext_Click();
    void cmdPrevious_Click();
    void cmdFirst_Click();
    void cmdLast_Click();
    void cmdFind_Click();
    void updatesearchtxt();
    void gensearch();
    void resetallsoftwarelevels();
    void mnuApplicationAllFalse();
    void mnuDisplay_Click();
    void exitProgram();

    // The database update: the menu item, the prompt-and-open frame, and the reading.
    void mnuUpdate_Click();
    void cmdtest0_Click();
    void cmdtest1_Click(const QByteArray& document);
    // File → Import Existing Database...
    void mnuImportDatabase_Click();
    // File → What Changed in the Last Update...
    void mnuLastUpdateChanges_Click();
    // Errors passed over by the update (and, later, by the patch list check).
    qint16 errorCount() const { return m_errorCount; }
    void setErrorCount(qint16 count) { m_errorCount = count; }

    const SearchFilter& filter() const { return m_filter; }
    DataSource* data1() const { return Data1; }
    PatchDatabase* database() const { return m_db.get(); }

    // Other windows open over this one and close with it, in the order registered.
    void registerWindow(QWidget* window);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    QAction* addFilterAction(QMenu* menu, const QString& text, const QString& objectName);
    void syncFilterTicks();
    void showBoundFields();
    bool hasCurrentRow() const;
    void clearShownPatch();
    void setCounter(int position, int count);
    void loadpatchLookup();
    void setNavigation(bool next, bool last, bool previous, bool first);
    void onLevel(int index);
    void onApplication(int index);
    void onStatus(int index);
    void placeholder(const QString& what);

    Settings& m_settings;
    Dialogs& m_dialogs;
    std::unique_ptr<PatchDatabase> m_db;
    SearchFilter m_filter;
    int m_position = 0;
    int m_count = 0;
    std::vector<QPointer<QWidget>> m_windows;
    qint16 m_errorCount = 0;

public:
    // Controls, named as the window has always named them (also their objectName).
    DataSource* Data1 = nullptr;
    DataSource* Data2 = nullptr;
    QTimer* Timer1 = nullptr;

    QLineEdit* txtPatch = nullptr;
    QLineEdit* txtIssue = nullptr;
    QLineEdit* txtClass = nullptr;
    QLineEdit* txtRecommended = nullptr;
    QLineEdit* txtStatus = nullptr;
    QLineEdit* txtProduct = nullptr;
    QLineEdit* txtSCTY = nullptr;
    TextBox* txtDescription = nullptr;
    TextBox* txtApplication = nullptr;
    TextBox* txtReplacement = nullptr;
    std::array<QLineEdit*, 18> levelBoxes{};
    std::array<QLabel*, 18> levelLabels{};
    QLineEdit* txtCount = nullptr;
    TextBox* txtcounter = nullptr;
    TextBox* txtSearch = nullptr;
    TextBox* txtLoadpatch = nullptr;

    QPushButton* cmdReset = nullptr;
    QPushButton* cmdSearchDatabase = nullptr;
    QPushButton* cmdFind = nullptr;
    QPushButton* cmdNext = nullptr;
    QPushButton* cmdPrevious = nullptr;
    QPushButton* cmdFirst = nullptr;
    QPushButton* cmdLast = nullptr;
    QPushButton* cmdExit = nullptr;
    // The update's steps, hidden buttons on the old form; never shown.
    QPushButton* cmdtest0 = nullptr;
    QPushButton* cmdtest1 = nullptr;

    QAction* mnuCheckPatch = nullptr;
    QAction* mnuImportDatabase = nullptr;
    QAction* mnuLastUpdateChanges = nullptr;
    QAction* mnuExit = nullptr;
    std::array<QAction*, 18> mnuLevels{};
    QAction* mnuSoftwareAll = nullptr;
    std::array<QAction*, 18> mnuApplications{};
    QAction* mnuApplicationAll = nullptr;
    std::array<QAction*, kStatusCount> mnuStatuses{};
    QAction* mnuStatusAll = nullptr;
    QAction* mnuRecommended = nullptr;
    QAction* mnuIncorporated = nullptr;
    QAction* mnuOldPatches = nullptr;
    QAction* mnuFirmware = nullptr;
    QAction* mnuUpdate = nullptr;
    QAction* mnuDisplay = nullptr;
    QAction* mnuHelp = nullptr;
    QAction* mnuSupport = nullptr;
    QAction* mnuAbout = nullptr;
};

// The caption: "Nyvo Wendle", eight blanks, the confidentiality note, six blanks, version.
QString mainWindowCaption();

}  // namespace wendle
