#include "lists/gui/frmPatchList.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>

#include "database/DbError.h"
#include "lists/ListedResult.h"
#include "lists/PatchListPage.h"
#include "platform/Dialogs.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"
#include "platform/gui/KeyboardAccess.h"
#include "platform/gui/SecondaryWindow.h"
#include "platform/gui/TextBox.h"

using wendle::database::DbError;
using wendle::platform::Dialogs;
using wendle::platform::FileError;
using wendle::platform::makeSecondaryWindow;
using wendle::platform::mapFixedPath;
using wendle::platform::nameControl;
using wendle::platform::TextBox;
using wendle::platform::writeFileBytes;
namespace fixedpath = wendle::platform::fixedpath;

namespace wendle::lists {

frmPatchList::frmPatchList(std::unique_ptr<ListedResult> result, Dialogs& dialogs, QWidget* owner,
                           Options options)
    : m_result(std::move(result)), m_dialogs(dialogs), m_owner(owner), m_options(options) {
    makeSecondaryWindow(*this, QStringLiteral("frmPatchList"), QStringLiteral("Patch List"));
    buildControls();
    buildMenus();
    if (owner) {
        // Without its owner the list has nothing to walk: it goes too, without moving a
        // cursor that is being torn down.
        connect(owner, &QObject::destroyed, this, &frmPatchList::closeWithOwner);
    }
}

frmPatchList::~frmPatchList() = default;

void frmPatchList::closeWithOwner() {
    m_result.reset();
    close();
}

void frmPatchList::buildControls() {
    // The columns keep their places; a window smaller than they need (it takes the size of
    // the window that opened it) scrolls them as a whole.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("body"));
    body->setFixedSize(kBodySize);
    auto* area = new QScrollArea(this);
    area->setObjectName(QStringLiteral("bodyArea"));
    nameControl(area, QStringLiteral("Patch List Page"),
                QStringLiteral("The page of patches; the arrow keys scroll it when the window is "
                               "smaller than the page."));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(body);
    area->viewport()->setBackgroundRole(QPalette::Window);  // the window's cyan
    area->viewport()->setAutoFillBackground(true);
    setCentralWidget(area);
    struct Column {
        TextBox** box;
        QLabel** label;
        const char* boxName;
        const char* labelName;
        const char* header;
        const char* name;  // what a screen reader calls the column
        int left;
        int width;
    };
    const std::array<Column, 6> columns{{
        {&txtPatch, &lblPatch, "txtPatch", "lblPatch", "Patch", "Patch", 0, 57},
        {&txtIssue, &lblIss, "txtIssue", "lblIss", "Issue", "Issue", 56, 33},
        {&txtClass, &lblClass, "txtClass", "lblClass", "Class", "Class", 88, 33},
        {&txtStatus, &lblStatus, "txtStatus", "lblStatus", "Status", "Status", 120, 81},
        {&txtSoftware, &lblSoftware, "txtSoftware", "lblSoftware", "", "Software Level", 200, 49},
        {&txtDescription, &lblDescription, "txtDescription", "lblDescription",
         "Description  (Limited to a maximum of 100 characters).", "Description", 248, 545},
    }};
    for (const Column& c : columns) {
        auto* label = new QLabel(QString::fromLatin1(c.header), body);
        label->setObjectName(QString::fromLatin1(c.labelName));
        label->setGeometry(c.left, 0, c.width, kColumnTop);
        label->setAutoFillBackground(true);  // the window's cyan
        *c.label = label;
        auto* box = new TextBox(body);
        box->setObjectName(QString::fromLatin1(c.boxName));
        box->setGeometry(c.left, kColumnTop, c.width, kColumnHeight);
        box->setReadOnly(true);
        // One table row per line in every column; each column scrolls on its own. A page
        // fits the height, and a scroll bar would cover the narrow columns' text, so only
        // the Description column shows bars, when it needs them.
        box->setLineWrapMode(QPlainTextEdit::NoWrap);
        box->document()->setDocumentMargin(2);
        if (c.box != &txtDescription) {
            box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
        nameControl(box, QString::fromLatin1(c.name), label);
        *c.box = box;
    }
    nameControl(txtSoftware, txtSoftware->accessibleName(),
                QStringLiteral("Y, L or I for each patch at the level ticked in the Software "
                               "Level menu; empty when All is ticked."));
    lblDescription->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

void frmPatchList::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = file->addAction(QStringLiteral("&Exit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    mnuSave = bar->addMenu(QStringLiteral("&Save"));
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    mnuPatchList = mnuSave->addAction(QStringLiteral("&Patch list to file"));
    mnuPatchList->setObjectName(QStringLiteral("mnuPatchList"));
    mnuLPAT = mnuSave->addAction(QStringLiteral("&LPAT and Patch list to File"));
    mnuLPAT->setObjectName(QStringLiteral("mnuLPAT"));
    if (m_options.statusAndDescriptionItem) {
        mnuPatchStatusDescrip = mnuSave->addAction(QStringLiteral("Patch &Status and Description"));
        mnuPatchStatusDescrip->setObjectName(QStringLiteral("mnuPatchStatusDescrip"));
        connect(mnuPatchStatusDescrip, &QAction::triggered, this,
                &frmPatchList::mnuPatchStatusDescrip_Click);
    }
    mnuMore = bar->addAction(QStringLiteral("&More"));
    mnuMore->setObjectName(QStringLiteral("mnuMore"));

    connect(mnuExit, &QAction::triggered, this, &frmPatchList::mnuExit_Click);
    connect(mnuPatchList, &QAction::triggered, this, &frmPatchList::mnuPatchList_Click);
    connect(mnuLPAT, &QAction::triggered, this, &frmPatchList::mnuLPAT_Click);
    connect(mnuMore, &QAction::triggered, this, &frmPatchList::mnuMore_Click);
}

void frmPatchList::showPage(const ListPage& page) {
    m_currentRowListed = true;
    txtPatch->setText(ListPage::columnText(page.patch));
    txtIssue->setText(ListPage::columnText(page.issue));
    txtClass->setText(ListPage::columnText(page.patchClass));
    txtStatus->setText(ListPage::columnText(page.status));
    txtSoftware->setText(ListPage::columnText(page.software));
    txtDescription->setText(page.descriptionText());
}

void frmPatchList::clearColumns() {
    for (TextBox* box : {txtPatch, txtIssue, txtClass, txtStatus, txtSoftware, txtDescription}) {
        box->setText(QString());
    }
}

// The list reports nothing: a failing move ends the page where it is.
void frmPatchList::load() {
    if (m_owner) {
        setGeometry(m_owner->geometry());
    }
    try {
        if (!m_result || m_result->atEnd()) {
            return;
        }
        m_result->moveFirst();
        lblSoftware->setText(m_result->levelCaption());
        if (!lblSoftware->text().isEmpty()) {
            txtSoftware->setAccessibleName(QStringLiteral("Level ") + lblSoftware->text());
        }
        showPage(fillPage(*m_result, kFirstPageNote));
    } catch (const DbError&) {
        // A result that fails to read shows what was filled so far; the list stays open to close.
    }
}

void frmPatchList::mnuMore_Click() {
    clearColumns();
    repaint();
    try {
        if (!m_result || m_result->atEnd()) {
            return;
        }
        if (!m_options.nextPageRepeatsLastRow && m_currentRowListed) {
            m_result->moveNext();
            if (m_result->atEnd()) {
                return;
            }
        }
        showPage(fillPage(*m_result, kMorePageNote));
    } catch (const DbError&) {
        // A result that fails to read shows what was filled so far; the list stays open to close.
    }
}

void frmPatchList::mnuExit_Click() {
    try {
        if (m_result) {
            backToFirstRow();
        }
    } catch (const DbError&) {
        // Going back to the first row is only a courtesy to the opener; Exit closes regardless.
    }
    close();
}

void frmPatchList::closeEvent(QCloseEvent* event) {
    unload();
    event->accept();
}

void frmPatchList::unload() {
    try {
        if (m_result) {
            backToFirstRow();
        }
    } catch (const DbError&) {
        // Going back to the first row is only a courtesy to the opener; closing goes on regardless.
    }
    if (m_owner) {
        m_owner->repaint();
    }
}

void frmPatchList::backToFirstRow() { m_result->moveFirst(); }

// The Save items. The columns serve as work space and end up holding only the hint; every
// failure ends the action with the system's description of it, and nothing is undone.
void frmPatchList::save(ListFormat format) {
    if (!m_result) {
        return;  // the owner has gone
    }
    try {
        clearColumns();
        repaint();
        m_result->moveFirst();
        ListCollection collected;
        if (format == ListFormat::StatusAndDescription) {
            collected = collectStatusList(*m_result, m_options.repeatRule);
            txtDescription->setText(collected.text);
        } else {
            collected = collectPatchList(*m_result, m_options.repeatRule);
            txtPatch->setText(collected.text);
        }
        const QString path = m_dialogs.inputBox(savePrompt(collected), listtext::PromptTitle,
                                                mapFixedPath(fixedpath::PatchList));
        if (path.isEmpty()) {
            clearColumns();
            repaint();
            backToFirstRow();
            m_currentRowListed = false;
            return;
        }
        writeFileBytes(path, listFileBytes(collected));
        clearColumns();
        txtDescription->setText(listtext::Hint);
        repaint();
        backToFirstRow();
        m_currentRowListed = false;
        if (format == ListFormat::Lpat) {
            convertToLpat(path, mapFixedPath(fixedpath::WorkFile));
        }
        m_dialogs.messageBox(listtext::Saved + path, QString(), Dialogs::Icon::Exclamation);
    } catch (const DbError& e) {
        m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
    } catch (const FileError& e) {
        m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
    }
}

}  // namespace wendle::lists
