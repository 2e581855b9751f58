/*
 * Builds the main window on top of the patch browser. The constructor sets the caption, the colour
 * and the two hidden update buttons, then builds the menu bar, whose actions are connected to
 * handlers defined here and in the window's other source files. load must follow construction: it
 * starts browsing with the settings, adds the Data2 lookup source and shows the window, or ends
 * the program if browsing cannot start. Every adopted window is kept in m_adopted and closed with
 * this one, and the old patches window is opened only through the opener handed in from outside,
 * tracked by a guarded pointer.
 */
#include "browser/gui/Wendle.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "browser/Loadpatch.h"
#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "firmware/gui/frmFirmware.h"
#include "help/gui/frmhelp.h"
#include "platform/Dialogs.h"
#include "platform/gui/RaiseOrOpen.h"

using wendle::database::Settings;
using wendle::firmware::frmFirmware;
using wendle::help::frmhelp;
using wendle::help::showAbout;
using wendle::help::showSupport;
using wendle::platform::Dialogs;
using wendle::platform::raiseOrOpen;

namespace wendle::browser {

QString mainWindowCaption() {
    // QStringLiteral accepts only a string literal, so WENDLE_VERSION_LABEL has to expand to one.
    return QStringLiteral("Nyvo Wendle") + QString(8, QLatin1Char(' ')) +
           QStringLiteral("Details displayed may be in commercial confidence.") +
           QString(6, QLatin1Char(' ')) + QStringLiteral(WENDLE_VERSION_LABEL);
}

Wendle::Wendle(Settings& settings, Dialogs& dialogs, QWidget* parent)
    : PatchBrowser(currentTable(), dialogs, parent), m_settings(settings) {
    setObjectName(QStringLiteral("Wendle"));
    setWindowTitle(mainWindowCaption());
    // Closing does not delete the window: exitProgram closes it and then ends the event loop, and
    // the window itself stays alive.
    setAttribute(Qt::WA_DeleteOnClose, false);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 255, 255));
    setPalette(pal);

    // Both buttons exist only to carry the update's steps; they are hidden, and cmdtest0 is also
    // disabled.
    cmdtest0 = named(new QPushButton(QStringLiteral("test0"), centralWidget()),
                     QStringLiteral("cmdtest0"));
    cmdtest1 = named(new QPushButton(QStringLiteral("test1"), centralWidget()),
                     QStringLiteral("cmdtest1"));
    cmdtest0->setEnabled(false);
    cmdtest0->hide();
    cmdtest1->hide();
    // The Exit button and File → Exit both end in exitProgram.
    connect(cmdExit, &QPushButton::clicked, this, &Wendle::exitProgram);

    // Runs last because it sizes the window from the body plus the finished menu bar.
    buildMenus();
}

Wendle::~Wendle() = default;

void Wendle::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));

    QMenu* file = named(bar->addMenu(QStringLiteral("&File")), QStringLiteral("mnuFile"));
    mnuCheckPatch =
        named(file->addAction(QStringLiteral("&Check Patch List For Later Released Patches.")),
              QStringLiteral("mnuCheckPatch"));
    // checkPatchList ticks the item while a check runs and unticks it on each way out, so the tick
    // shows a check in progress.
    mnuCheckPatch->setCheckable(true);
    mnuCheckPatch->setChecked(false);
    mnuCheckPatchLevel =
        named(file->addAction(QStringLiteral("Check Patch List Against A Software &Level...")),
              QStringLiteral("mnuCheckPatchLevel"));
    mnuCheckPatchLevel->setCheckable(true);
    mnuSwitches =
        named(file->addAction(QStringLiteral("&Switches...")), QStringLiteral("mnuSwitches"));
    mnuImportDatabase = named(file->addAction(QStringLiteral("&Import Existing Database...")),
                              QStringLiteral("mnuImportDatabase"));
    mnuLastUpdateChanges = named(file->addAction(QStringLiteral("&What Changed...")),
                                 QStringLiteral("mnuLastUpdateChanges"));
    file->addSeparator();
    mnuExit = named(file->addAction(QStringLiteral("E&xit")), QStringLiteral("mnuExit"));

    // Inserted here, these menus appear between File and the plain actions added next, following
    // the order of the calls.
    addLevelAndApplicationMenus();
    addStatusMenus();

    // Actions added straight to the bar act on a click, with no drop-down.
    mnuOldPatches =
        named(bar->addAction(QStringLiteral("&Old Patches")), QStringLiteral("mnuOldPatches"));
    mnuFirmware = named(bar->addAction(QStringLiteral("Fir&mware")), QStringLiteral("mnuFirmware"));
    mnuUpdate = named(bar->addAction(QStringLiteral("&Update")), QStringLiteral("mnuUpdate"));
    mnuDisplay =
        named(bar->addAction(QStringLiteral("&Display Patch List")), QStringLiteral("mnuDisplay"));
    connect(mnuDisplay, &QAction::triggered, this, &Wendle::mnuDisplay_Click);

    QMenu* help = named(bar->addMenu(QStringLiteral("&Help")), QStringLiteral("mnuHelpMenu"));
    mnuHelp = named(help->addAction(QStringLiteral("&Help")), QStringLiteral("mnuHelp"));
    mnuSupport = named(help->addAction(QStringLiteral("&Support")), QStringLiteral("mnuSupport"));
    mnuAbout = named(help->addAction(QStringLiteral("&About")), QStringLiteral("mnuAbout"));

    connect(mnuExit, &QAction::triggered, this, &Wendle::exitProgram);
    connect(mnuCheckPatch, &QAction::triggered, this, &Wendle::mnuCheckPatch_Click);
    connect(mnuCheckPatchLevel, &QAction::triggered, this, &Wendle::mnuCheckPatchLevel_Click);
    connect(mnuImportDatabase, &QAction::triggered, this, &Wendle::mnuImportDatabase_Click);
    connect(mnuLastUpdateChanges, &QAction::triggered, this, &Wendle::mnuLastUpdateChanges_Click);
    connect(mnuSwitches, &QAction::triggered, this, &Wendle::mnuSwitches_Click);
    connect(mnuOldPatches, &QAction::triggered, this, &Wendle::mnuOldPatches_Click);
    // Lambdas take this as context object, so Qt drops these connections when the window is
    // destroyed.
    connect(mnuFirmware, &QAction::triggered, this,
            [this] { frmFirmware::showFrom(*this, m_settings, m_dialogs); });
    connect(mnuUpdate, &QAction::triggered, this, &Wendle::mnuUpdate_Click);
    connect(mnuHelp, &QAction::triggered, this, [this] { frmhelp::showFrom(*this); });
    connect(mnuSupport, &QAction::triggered, this, [this] { showSupport(m_dialogs, m_settings); });
    connect(mnuAbout, &QAction::triggered, this, [this] { showAbout(m_dialogs, m_settings); });

    // Example: a menu bar with a size hint 20 pixels high makes the window 20 pixels taller than
    // kBodySize, so the body keeps its full size below the bar.
    setFixedSize(kBodySize.width(), kBodySize.height() + menuBar()->sizeHint().height());
}

bool Wendle::load() {
    if (!startBrowsing(m_settings)) {
        exitProgram();
        return false;
    }
    // Data2 starts on the Loadpatch query for an empty patch and issue; rowLookups later points it
    // at the shown patch.
    Data2 = addLookupSource(QStringLiteral("Data2"), loadpatchQuery(QString(), QString()));
    showAndStartTimer();
    return true;
}

// A QPointer entry turns null when its window is destroyed first, so closeEvent skips it.
void Wendle::adopt(QWidget* window) { m_adopted.emplace_back(window); }

void Wendle::exitProgram() {
    close();
    QCoreApplication::quit();
}

void Wendle::closeEvent(QCloseEvent* event) {
    for (const QPointer<QWidget>& w : m_adopted) {
        if (w) {
            w->close();
        }
    }
    // Clearing the list leaves nothing to close again on a second close.
    m_adopted.clear();
    event->accept();
}

// Null once the old patches window has been destroyed.
PatchBrowser* Wendle::oldWendle() const { return m_oldWendle.data(); }

void Wendle::mnuOldPatches_Click() {
    // Without an opener the factory returns null and nothing opens.
    raiseOrOpen(m_oldWendle, [this]() -> PatchBrowser* {
        return m_openOldPatches ? m_openOldPatches(*this, m_settings, m_dialogs) : nullptr;
    });
}

}  // namespace wendle::browser
