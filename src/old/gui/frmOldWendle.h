#pragma once

#include "browser/gui/PatchBrowser.h"

namespace wendle::database {
class Settings;
}  // namespace wendle::database
namespace wendle::platform {
class WindowOwner;
}  // namespace wendle::platform

namespace wendle::old {

class frmOldPatchList;

// The old patches window: the main window's browser over OLD FULL OUT, with the 17 old
// levels, no status, recommended or incorporated filters, and each shown patch's status and
// recommended mark looked up in FULL OUT. It keeps its own database handle, filter and
// result; closing it unloads it, and the main window opens a fresh one the next time.
class frmOldWendle : public browser::PatchBrowser {
    Q_OBJECT

public:
    frmOldWendle(platform::WindowOwner& main, database::Settings& settings,
                 platform::Dialogs& dialogs);
    ~frmOldWendle() override;

    // The main window's "&Old Patches": opens a loaded window over `main`, adopted by it, or
    // returns null where the load failed (the box saying why has been shown).
    static frmOldWendle* openFrom(platform::WindowOwner& main, database::Settings& settings,
                                  platform::Dialogs& dialogs);

    // Takes the main window's place and size, opens the database in its own right, shows
    // itself and arms the first Reset. On failure shows the "ERROR #" box, closes without
    // being shown and returns false.
    bool load();

    // Status and recommended mark of the shown patch from FULL OUT through Data2, or empty
    // boxes when no current patch contains it (or no patch is shown).
    void statusLookup();
    // Searches first when the filter changed since the last search, then opens the old
    // patch list, or brings the open one forward unchanged.
    void mnuDisplay_Click();

    // Controls, named as the window has always named them (also their objectName).
    // Data1 (PatchBrowser) holds the old patches; these two serve the lookups.
    database::DataSource* Data2 = nullptr;  // the status lookup in FULL OUT
    database::DataSource* Data3 = nullptr;  // the Loadpatch lookup
    QAction* mnuExit = nullptr;
    QAction* mnuLatestPatches = nullptr;
    QAction* mnuDisplay = nullptr;
    QAction* mnuHelp = nullptr;

protected:
    // The old patch list goes with this window, without touching its result on the way.
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void rowLookups() override;
    void showPatchList();

    platform::WindowOwner& m_main;
    database::Settings& m_settings;
    QPointer<frmOldPatchList> m_patchList;
};

// "Nyvo Old Wendle", eight blanks and the confidentiality note.
QString oldWindowCaption();

}  // namespace wendle::old
