// The browser's handlers: the filter menus, Reset, Search Database, stepping through the
// result, the Loadpatch lookup and Find.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

#include "browser/Loadpatch.h"
#include "browser/gui/PatchBrowser.h"
#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/Schema.h"
#include "platform/BusyPointer.h"
#include "platform/Dialogs.h"
#include "platform/gui/TextBox.h"

using wendle::database::DataSource;
using wendle::database::DbError;
using wendle::platform::BusyPointer;
namespace field = wendle::database::field;

namespace wendle::browser {
namespace {

const QString kFiveBlanks = QStringLiteral("     ");

QString findPrompt() {
    return QStringLiteral(
        "Please enter the string you want to search for.\r\n\r\n"
        "* and # have special meanings in an Access querie.\r\n"
        "#, ##, ###, *, ** and *** on there own are catered for.\r\n"
        "Use of these mid string should be advoided. ");
}

}  // namespace

// The window's own test for "no current row": both the Application and the Description
// box are empty.
bool PatchBrowser::hasCurrentRow() const {
    return !(txtApplication->text().isEmpty() && txtDescription->text().isEmpty());
}

void PatchBrowser::clearShownPatch() {
    for (QLineEdit* box : levelBoxes) {
        box->setText(QString());
    }
    for (QLineEdit* box :
         {txtClass, txtIssue, txtPatch, txtProduct, txtRecommended, txtStatus, txtSCTY}) {
        if (box) {
            box->setText(QString());
        }
    }
    txtReplacement->setText(QString());
    txtLoadpatch->setText(QString());
    txtApplication->setText(kFiveBlanks);
    txtDescription->setText(kFiveBlanks);
}

void PatchBrowser::setCounter(int position, int count) {
    txtcounter->setText(counterText(position, count));
}

void PatchBrowser::setNavigation(bool next, bool last, bool previous, bool first) {
    cmdNext->setEnabled(next);
    cmdLast->setEnabled(last);
    cmdPrevious->setEnabled(previous);
    cmdFirst->setEnabled(first);
}

bool PatchBrowser::filterChangedSinceSearch() const {
    return txtcounter->text().contains(QStringLiteral("to reset search parameters."),
                                       Qt::CaseInsensitive);
}

// A level or application click unticks every item of its menu and "&All", then ticks its
// own. The ticks follow the filter, which has taken the click already, so both steps are one
// here: every item unticked but the filter's.
void PatchBrowser::resetallsoftwarelevels() {
    for (size_t i = 0; i < mnuLevels.size(); ++i) {
        mnuLevels[i]->setChecked(m_filter.level() == static_cast<int>(i));
    }
    mnuSoftwareAll->setChecked(m_filter.level() < 0);
}

void PatchBrowser::mnuApplicationAllFalse() {
    for (size_t i = 0; i < mnuApplications.size(); ++i) {
        mnuApplications[i]->setChecked(m_filter.application() == static_cast<int>(i));
    }
    mnuApplicationAll->setChecked(m_filter.application() < 0);
}

void PatchBrowser::onLevel(int index) {
    m_filter.selectLevel(index);
    resetallsoftwarelevels();
    cmdSearch_Click();
}

void PatchBrowser::onApplication(int index) {
    m_filter.selectApplication(index);
    mnuApplicationAllFalse();
    cmdSearch_Click();
}

void PatchBrowser::onStatus(int index) {
    m_filter.toggleStatus(index);
    syncFilterTicks();
    cmdSearch_Click();
}

// The filter-change step: no database work, the previous result stays in Data1.
void PatchBrowser::cmdSearch_Click() {
    SafeFocus focus(*this);
    std::optional<BusyPointer> busy;
    if (m_quirks.busyFilterChange) {
        busy.emplace(m_dialogs);
    }
    try {
        setNavigation(false, false, false, false);
        txtcounter->setText(searchPrompt());
        // The counter now asks for Search Database: Enter presses it.
        focusOn(cmdSearchDatabase);
        clearShownPatch();
        updatesearchtxt();
    } catch (const std::exception&) {
        m_count = Data1 ? Data1->recordCount() : 0;
        txtCount->setText(QString::number(m_count));
        m_position = 0;
        setCounter(0, m_count);
        if (txtApplication->text().isEmpty() && txtDescription->text().isEmpty()) {
            txtDescription->setText(QStringLiteral("No records found"));
            m_dialogs.beep();
            focusOn(cmdFind);
            cmdNext->setEnabled(false);
            cmdLast->setEnabled(false);
        }
    }
}

void PatchBrowser::updatesearchtxt() { txtSearch->setText(m_filter.searchParameterText()); }

void PatchBrowser::gensearch() {
    Data1->setRecordSource(m_filter.searchQuery());
    Data1->refresh();
}

void PatchBrowser::CmdReset_Click() {
    SafeFocus focus(*this);
    BusyPointer busy(m_dialogs);
    QString failure;
    try {
        m_filter.reset();
        syncFilterTicks();
        txtLoadpatch->setText(QString());
        if (!m_filter.table().statusFilters) {
            // Looked up for a shown patch; Reset looks nothing up.
            txtStatus->setText(QString());
            txtRecommended->setText(QString());
        }
        updatesearchtxt();
        Data1->setRecordSource(m_filter.resetQuery());
        Data1->refresh();
        if (m_quirks.resetChecksEmpty && Data1->recordCount() > 0) {
            Data1->moveLast();
            m_count = Data1->recordCount();
            Data1->moveFirst();
        }
        focusOn(cmdFind);
        setNavigation(true, true, false, false);
        m_count = Data1->recordCount();
        // The old window moves without looking and reports the failed move on an empty table.
        if (m_count > 0 || !m_quirks.resetChecksEmpty) {
            Data1->moveLast();
            m_count = Data1->recordCount();
            m_position = 0;
            setCounter(m_position, m_count);
            txtCount->setText(QString::number(m_count));
            Data1->moveFirst();
            return;
        }
    } catch (const DbError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // The failure path; the main window takes it for an empty table too, with no message.
    txtCount->setText(QString::number(Data1 ? Data1->recordCount() : 0));
    m_dialogs.messageBox(failure);
    txtSearch->setText(m_filter.resetFailureText());
}

void PatchBrowser::cmdSearchDatabase_Click() {
    SafeFocus focus(*this);
    std::optional<BusyPointer> busy(m_dialogs);
    try {
        gensearch();
        setNavigation(true, true, false, false);
        focusOn(cmdNext);
        if (!hasCurrentRow()) {
            txtDescription->setText(QStringLiteral("No records found"));
            m_count = 0;
            m_position = 0;
            setCounter(m_position, m_count);
            m_dialogs.beep();
            focusOn(cmdFind);
            cmdNext->setEnabled(false);
            cmdLast->setEnabled(false);
            return;
        }
        Data1->moveLast();
        m_count = Data1->recordCount();
        Data1->moveFirst();
        busy.reset();
        m_position = 1;
        setCounter(m_position, m_count);
        if (m_count == 1) {
            cmdNext->setEnabled(false);
            cmdLast->setEnabled(false);
        }
        rowLookups();
    } catch (const std::exception&) {
        txtCount->setText(QString::number(Data1->recordCount()));
    }
}

void PatchBrowser::cmdNext_Click() {
    SafeFocus focus(*this);
    m_count = Data1->recordCount();
    std::optional<BusyPointer> busy(m_dialogs);
    try {
        if (hasCurrentRow()) {
            Data1->moveNext();
            ++m_position;
            setCounter(m_position, m_count);
            cmdPrevious->setEnabled(true);
            cmdFirst->setEnabled(true);
            if (!hasCurrentRow()) {
                Data1->movePrevious();
                cmdNext->setEnabled(false);
                cmdLast->setEnabled(false);
            }
            rowLookups();
            busy.reset();
            if (m_position == m_count) {
                cmdPrevious->setEnabled(true);
                cmdFirst->setEnabled(true);
                focusOn(cmdPrevious);
                cmdNext->setEnabled(false);
                cmdLast->setEnabled(false);
            }
        } else {
            // An empty result has nowhere to move back to.
            if (Data1->recordCount() > 0 && !Data1->isBOF()) {
                Data1->movePrevious();
            }
            m_dialogs.beep();
            focusOn(cmdFind);
            setNavigation(false, false, false, false);
            rowLookups();
        }
    } catch (const DbError&) {
        // The window stays usable; the pointer is restored on the way out.
    }
}

void PatchBrowser::cmdPrevious_Click() {
    SafeFocus focus(*this);
    std::optional<BusyPointer> busy(m_dialogs);
    cmdNext->setEnabled(true);
    cmdLast->setEnabled(true);
    try {
        if (hasCurrentRow()) {
            Data1->movePrevious();
            if (!hasCurrentRow()) {
                Data1->moveNext();
                cmdPrevious->setEnabled(false);
                cmdFirst->setEnabled(false);
            }
            rowLookups();
            busy.reset();
            --m_position;
            setCounter(m_position, m_count);
            if (m_position == m_count) {
                cmdPrevious->setEnabled(false);
                cmdFirst->setEnabled(false);
                focusOn(cmdNext);
            } else if (m_position == 1 || m_position == 0) {
                cmdPrevious->setEnabled(false);
                cmdFirst->setEnabled(false);
            }
        } else {
            txtDescription->setText(QStringLiteral("You are at the start of the records."));
            m_dialogs.beep();
            if (Data1->recordCount() > 0 && !Data1->isEOF()) {
                Data1->moveNext();
            }
            focusOn(cmdNext);
            cmdPrevious->setEnabled(false);
            cmdFirst->setEnabled(false);
            rowLookups();
        }
    } catch (const DbError&) {
        // The step ends where it failed; the window stays usable, and Reset reports the damage.
    }
}

void PatchBrowser::cmdFirst_Click() {
    SafeFocus focus(*this);
    BusyPointer busy(m_dialogs);
    if (Data1->recordCount() == 0) {
        return;  // an empty result: nothing to move to, the window stays as it is
    }
    try {
        m_position = m_filter.isDefault() ? 0 : 1;
        setCounter(m_position, m_count);
        cmdPrevious->setEnabled(false);
        cmdFirst->setEnabled(false);
        cmdNext->setEnabled(true);
        cmdLast->setEnabled(true);
        Data1->moveFirst();
        rowLookups();
    } catch (const DbError&) {
        // The step ends where it failed; the window stays usable, and Reset reports the damage.
    }
}

void PatchBrowser::cmdLast_Click() {
    SafeFocus focus(*this);
    BusyPointer busy(m_dialogs);
    try {
        Data1->moveFirst();
        Data1->moveLast();
        m_count = Data1->recordCount();
        m_position = m_count;
        setCounter(m_position, m_count);
        cmdNext->setEnabled(false);
        cmdLast->setEnabled(false);
        cmdPrevious->setEnabled(true);
        cmdFirst->setEnabled(true);
        rowLookups();
    } catch (const DbError&) {
        // The step ends where it failed; the window stays usable, and Reset reports the damage.
    }
}

void PatchBrowser::loadpatchLookup(DataSource* source) {
    try {
        source->setRecordSource(loadpatchQuery(txtPatch->text(), txtIssue->text()));
        source->refresh();
        txtLoadpatch->setText(QString());
        if (source->recordCount() == 0) {
            return;
        }
        QStringList software;
        for (source->moveFirst(); !source->isEOF(); source->moveNext()) {
            software << source->field(field::Software);
        }
        source->moveFirst();
        txtLoadpatch->setText(loadpatchText(software, m_filter.table().keepOldLoadpatch));
    } catch (const DbError&) {
        txtLoadpatch->setText(QString());
    }
}

void PatchBrowser::cmdFind_Click() {
    SafeFocus focus(*this);
    try {
        cmdNext->setEnabled(false);
        cmdLast->setEnabled(false);
        txtcounter->setText(searchPrompt());
        clearShownPatch();
        m_filter.setSearchText(QString());
        m_filter.setSearchText(
            m_dialogs.inputBox(findPrompt(), QStringLiteral("Search"), QString()));
        updatesearchtxt();
        // As after a filter change: Enter runs the search the counter asks for, rather than
        // Find again, whose Cancel would drop the string just typed.
        focusOn(cmdSearchDatabase);
    } catch (const std::exception&) {
        txtCount->setText(QString::number(Data1->recordCount()));
    }
}

}  // namespace wendle::browser
