/*
 * Runs the old patches window, a PatchBrowser over the old table that fills its status and
 * recommended boxes from FULL OUT for each row shown and also runs the Loadpatch lookup. openFrom
 * builds the window and loads it, and only then hands it to the main window. Data2 and Data3 exist
 * only once load has succeeded. The window deletes itself on close, and before it goes it tells
 * any open old patch list to let go of its result.
 */
#include "old/gui/frmOldWendle.h"

#include <QAction>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>

#include "browser/Loadpatch.h"
#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/Schema.h"
#include "help/gui/frmOldHelp.h"
#include "old/StatusLookup.h"
#include "old/gui/frmOldPatchList.h"
#include "platform/BusyPointer.h"
#include "platform/Dialogs.h"
#include "platform/gui/KeyboardAccess.h"
#include "platform/gui/RaiseOrOpen.h"
#include "platform/gui/WindowOwner.h"

using wendle::browser::loadpatchQuery;
using wendle::browser::oldTable;
using wendle::browser::PatchBrowser;
using wendle::database::DbError;
using wendle::database::Settings;
using wendle::help::frmOldHelp;
using wendle::platform::BusyPointer;
using wendle::platform::closesOnEscape;
using wendle::platform::Dialogs;
using wendle::platform::raiseOrOpen;
using wendle::platform::WindowOwner;
namespace field = wendle::database::field;

namespace wendle::old {
QString oldWindowCaption() {
    return QStringLiteral("Nyvo Old Wendle") + QString(8, QLatin1Char(' ')) +
           QStringLiteral("Details displayed may be in commercial confidence.");
}

frmOldWendle::frmOldWendle(WindowOwner& main, Settings& settings, Dialogs& dialogs)
    : PatchBrowser(oldTable(), dialogs, &main.ownerWindow()), m_main(main), m_settings(settings) {
    setObjectName(QStringLiteral("frmOldWendle"));
    setWindowTitle(oldWindowCaption());
    // Closing deletes the window, so a failed load or an Exit leaves nothing to reuse, and
    // openFrom must build a new one.
    setAttribute(Qt::WA_DeleteOnClose, true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(128, 255, 255));
    setPalette(pal);
    m_quirks.busyFilterChange = false;
    m_quirks.resetChecksEmpty = false;
    connect(cmdExit, &QPushButton::clicked, this, &QWidget::close);
    // A secondary window: Escape closes it as Exit does (the main window has no such key).
    closesOnEscape(*this);
    buildMenus();
}

frmOldWendle::~frmOldWendle() = default;

frmOldWendle* frmOldWendle::openFrom(WindowOwner& main, Settings& settings, Dialogs& dialogs) {
    auto* old = new frmOldWendle(main, settings, dialogs);
    // load has already closed the window on failure, so it is not adopted and the caller gets
    // null.
    if (!old->load()) {
        return nullptr;  // closed, and so on its way out
    }
    main.adopt(old);
    return old;
}

void frmOldWendle::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("menuBar"));
    QMenu* file = named(bar->addMenu(QStringLiteral("&File")), QStringLiteral("mnuFile"));
    mnuExit = named(file->addAction(QStringLiteral("E&xit")), QStringLiteral("mnuExit"));
    addLevelAndApplicationMenus();
    mnuLatestPatches =
        addCommand(QStringLiteral("La&test Patches"), QStringLiteral("mnuLatestPatches"));
    mnuDisplay = addCommand(QStringLiteral("&Display Patch List"), QStringLiteral("mnuDisplay"));
    QMenu* help = named(bar->addMenu(QStringLiteral("&Help")), QStringLiteral("mnuHelpMenu"));
    mnuHelp = named(help->addAction(QStringLiteral("&Help")), QStringLiteral("mnuHelp"));

    // Both leave the main window, still open, in front again.
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);
    connect(mnuLatestPatches, &QAction::triggered, this, &QWidget::close);
    connect(mnuDisplay, &QAction::triggered, this, &frmOldWendle::mnuDisplay_Click);
    connect(mnuHelp, &QAction::triggered, this, [this] { frmOldHelp::showFrom(m_main, *this); });
}

bool frmOldWendle::load() {
    // Takes the main window's place and size, then fixes the size there so the user cannot resize
    // it.
    setGeometry(m_main.ownerWindow().geometry());
    setFixedSize(size());
    if (!startBrowsing(m_settings)) {
        close();
        return false;
    }
    // Data2 starts with three empty contains tests. statusLookup replaces its query for each row,
    // and the two boxes show its Status and Recommended fields.
    Data2 = addLookupSource(QStringLiteral("Data2"), statusLookupQuery({}, {}, {}));
    Data2->setReadOnly(true);
    bind(Data2, txtStatus, field::Status);
    bind(Data2, txtRecommended, field::Recommended);
    Data3 = addLookupSource(QStringLiteral("Data3"), loadpatchQuery(QString(), QString()));
    showAndStartTimer();
    return true;
}

void frmOldWendle::rowLookups() {
    statusLookup();
    loadpatchLookup(Data3);
}

void frmOldWendle::statusLookup() {
    // Cleared first, so a skipped or failed lookup never leaves the previous row's status in view.
    txtStatus->setText(QString());
    txtRecommended->setText(QString());
    // Every current patch "contains" an empty number: a row without one has no status.
    if (txtPatch->text().isEmpty()) {
        return;
    }
    try {
        Data2->setRecordSource(
            statusLookupQuery(txtPatch->text(), txtClass->text(), txtIssue->text()));
        Data2->refresh();  // the bound boxes show the first row, or nothing
    } catch (const DbError&) {
        txtStatus->setText(QString());
        txtRecommended->setText(QString());
    }
}

void frmOldWendle::mnuDisplay_Click() {
    BusyPointer busy(m_dialogs);
    // Searching first keeps the list in step with the filter on screen rather than with the last
    // search.
    if (filterChangedSinceSearch()) {
        cmdSearchDatabase_Click();
    }
    showPatchList();
}

void frmOldWendle::showPatchList() {
    // A list that is still open is raised as it is. Otherwise a new one is made, adopted by the
    // main window, loaded and shown.
    raiseOrOpen(m_patchList, [this] {
        auto* list = new frmOldPatchList(*this, m_dialogs);
        m_main.adopt(list);
        list->load();
        list->show();
        return list;
    });
}

void frmOldWendle::closeEvent(QCloseEvent* event) {
    // The list is told first, while this window's result still exists, so it drops that result
    // without moving it back to the first row.
    if (m_patchList) {
        m_patchList->closeWithOwner();
    }
    PatchBrowser::closeEvent(event);
}

}  // namespace wendle::old
