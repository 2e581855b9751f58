#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "browser/gui/PatchBrowser.h"
#include "platform/Dialogs.h"
#include "platform/gui/WindowOwner.h"

namespace wendle::database {
class PatchDatabase;
class Settings;
struct SoftwareLevel;
}  // namespace wendle::database
namespace wendle::platform {
class TextBox;
class frmBlank;
}  // namespace wendle::platform
namespace wendle::lists {
class frmPatchList;
}  // namespace wendle::lists
namespace wendle::switches {
class SwitchesWindow;
}  // namespace wendle::switches
namespace wendle::update {
class WhatChangedWindow;
}  // namespace wendle::update

namespace wendle::browser {

// The main window: the browser over FULL OUT with every filter (PatchBrowser), the update,
// and the way to every other window. The confusable names live in PatchBrowser.h: txtCount
// is the total, txtcounter the "Patch N of M" counter, Data1 the result, and cmdSearch_Click
// the filter-change step, not a search (that is cmdSearchDatabase_Click).
class Wendle : public PatchBrowser, public platform::WindowOwner {
    Q_OBJECT

public:
    Wendle(database::Settings& settings, platform::Dialogs& dialogs, QWidget* parent = nullptr);
    ~Wendle() override;

    // Opens the database and prepares the first screen; shows the window and arms the
    // start-up timer. On failure shows the "ERROR #" box and returns false: the program
    // then ends without the window ever being usable.
    bool load();

    // Handlers, public so that other windows can call them; the browser's are PatchBrowser's.
    void mnuDisplay_Click();
    void mnuOldPatches_Click();
    void exitProgram();

    // The database update: the menu item, the prompt-and-open frame, and the reading.
    void mnuUpdate_Click();
    void cmdtest0_Click();
    void cmdtest1_Click(const QByteArray& document);
    // File → Import Existing Database...
    void mnuImportDatabase_Click();
    // The patch list window, the patch list check and the check against a level.
    void showPatchList();
    void mnuCheckPatch_Click();
    void mnuCheckPatchLevel_Click();
    // File → What Changed...: the recorded updates, or the open window brought forward.
    void mnuLastUpdateChanges_Click();
    // File → Switches...: opens the register of switches, or brings it to the front.
    void mnuSwitches_Click();
    // Errors passed over by the update and by the patch list check.
    qint16 errorCount() const { return m_errorCount; }
    void setErrorCount(qint16 count) { m_errorCount = count; }

    // The old patches window builds on this window's browser, so the program hands over the
    // way to open it: it opens the window over `owner`, adopted by it, or returns null where
    // it could not (having said why). Without one, Old Patches opens nothing.
    using OldPatchesOpener = std::function<PatchBrowser*(
        platform::WindowOwner& owner, database::Settings& settings, platform::Dialogs& dialogs)>;
    void setOldPatchesOpener(OldPatchesOpener open) { m_openOldPatches = std::move(open); }
    // The old patches window while it is open.
    PatchBrowser* oldWendle() const;

    // The owner of every other window: they close with this one, in the order adopted.
    database::PatchDatabase* database() const override { return PatchBrowser::database(); }
    QWidget& ownerWindow() override { return *this; }
    void adopt(QWidget* window) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void rowLookups() override;
    void checkPatchList(QAction* item, const database::SoftwareLevel* level);

    database::Settings& m_settings;
    std::vector<QPointer<QWidget>> m_adopted;
    OldPatchesOpener m_openOldPatches;
    QPointer<PatchBrowser> m_oldWendle;
    qint16 m_errorCount = 0;
    QPointer<lists::frmPatchList> m_patchList;
    QPointer<platform::frmBlank> m_report;
    QPointer<switches::SwitchesWindow> m_switches;
    QPointer<update::WhatChangedWindow> m_whatChanged;

public:
    // Controls, named as the window has always named them (also their objectName).
    database::DataSource* Data2 =
        nullptr;  // the Loadpatch lookup of the shown patch (Data1: the result)
    // The update's steps, hidden buttons on the old form; never shown.
    QPushButton* cmdtest0 = nullptr;
    QPushButton* cmdtest1 = nullptr;

    QAction* mnuCheckPatch = nullptr;
    QAction* mnuCheckPatchLevel = nullptr;
    QAction* mnuImportDatabase = nullptr;
    QAction* mnuLastUpdateChanges = nullptr;
    QAction* mnuSwitches = nullptr;
    QAction* mnuExit = nullptr;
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

// The file dialogs of the update (a patch document) and of Import Existing Database (a Jet
// file); the first start offers the same.
platform::Dialogs::OpenFileOptions patchDocumentDialog();
platform::Dialogs::OpenFileOptions jetDatabaseDialog();

}  // namespace wendle::browser
