// The main window's filter menus, Reset, Search Database, stepping through the result,
// the Loadpatch lookup and Find.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <optional>

#include "browser/Loadpatch.h"
#include "browser/gui/Wendle.h"
#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/Schema.h"
#include "database/SoftwareLevel.h"
#include "database/WildcardTokens.h"
#include "platform/Dialogs.h"
#include "platform/gui/TextBox.h"

namespace wendle {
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

// Bound boxes show the current row of Data1, or nothing when there is none.
void Wendle::showBoundFields() {
    struct Binding {
        QLineEdit* box;
        const QString& field;
    };
    const std::array<Binding, 7> lines{{
        {txtPatch, field::PatchNumber},
        {txtIssue, field::Issue},
        {txtClass, field::Class},
        {txtRecommended, field::Recommended},
        {txtStatus, field::Status},
        {txtProduct, field::Product},
        {txtSCTY, field::Flags},
    }};
    auto value = [this](const QString& name) -> QString {
        if (!Data1 || !Data1->hasCurrent() || !Data1->hasField(name)) {
            return QString();
        }
        try {
            return Data1->field(name);
        } catch (const DbError&) {
            return QString();
        }
    };
    for (const Binding& b : lines) {
        b.box->setText(value(b.field));
    }
    txtDescription->setText(value(field::Description));
    txtApplication->setText(value(field::Application));
    txtReplacement->setText(value(field::Replacement));
    const auto levels = currentLevels();
    for (size_t i = 0; i < levels.size(); ++i) {
        levelBoxes[i]->setText(value(levels[i].column()));
    }
}

// The window's own test for "no current row": both the Application and the Description
// box are empty.
bool Wendle::hasCurrentRow() const {
    return !(txtApplication->text().isEmpty() && txtDescription->text().isEmpty());
}

void Wendle::clearShownPatch() {
    for (QLineEdit* box : levelBoxes) {
        box->setText(QString());
    }
    for (QLineEdit* box :
         {txtClass, txtIssue, txtPatch, txtProduct, txtRecommended, txtStatus, txtSCTY}) {
        box->setText(QString());
    }
    txtReplacement->setText(QString());
    txtLoadpatch->setText(QString());
    txtApplication->setText(kFiveBlanks);
    txtDescription->setText(kFiveBlanks);
}

void Wendle::setCounter(int position, int count) {
    txtcounter->setText(counterText(position, count));
}

void Wendle::setNavigation(bool next, bool last, bool previous, bool first) {
    cmdNext->setEnabled(next);
    cmdLast->setEnabled(last);
    cmdPrevious->setEnabled(previous);
    cmdFirst->setEnabled(first);
}

void Wendle::resetallsoftwarelevels() {
    for (QAction* a : mnuLevels) {
        a->setChecked(false);
    }
    mnuSoftwareAll->setChecked(false);
}

void Wendle::mnuApplicationAllFalse() {
    for (QAction* a : mnuApplications) {
        a->setChecked(false);
    }
    mnuApplicationAll->setChecked(false);
}

void Wendle::onLevel(int index) {
    resetallsoftwarelevels();
    m_filter.level = index;
    if (index >= 0) {
        const SoftwareLevel& level = currentLevels()[static_cast<size_t>(index)];
        mnuLevels[static_cast<size_t>(index)]->setChecked(true);
        m_filter.levelReference = level.reference();
        m_filter.levelName = level.column();
    } else {
        // "All" leaves the column reference alone; only Reset clears it.
        mnuSoftwareAll->setChecked(true);
        m_filter.levelName = QStringLiteral("All");
    }
    cmdSearch_Click();
}

void Wendle::onApplication(int index) {
    mnuApplicationAllFalse();
    m_filter.application = index;
    if (index >= 0) {
        mnuApplications[static_cast<size_t>(index)]->setChecked(true);
        const QString keyword =
            QString::fromLatin1(applicationItems()[static_cast<size_t>(index)].keyword);
        m_filter.applicationKeyword = keyword;
        m_filter.applicationCaption = keyword;
    } else {
        mnuApplicationAll->setChecked(true);
        m_filter.applicationKeyword = QStringLiteral("*");
        m_filter.applicationCaption = QStringLiteral("All");
    }
    cmdSearch_Click();
}

void Wendle::onStatus(int index) {
    if (index < 0) {
        m_filter.statuses.fill(false);
        m_filter.statusAll = true;
        syncFilterTicks();
        cmdSearch_Click();
        return;
    }
    auto& ticked = m_filter.statuses[static_cast<size_t>(index)];
    if (!ticked) {
        ticked = true;
        m_filter.statusAll = false;
        syncFilterTicks();
        cmdSearch_Click();
        return;
    }
    ticked = false;
    syncFilterTicks();
    cmdSearch_Click();
    const bool any = std::find(m_filter.statuses.begin(), m_filter.statuses.end(), true) !=
                     m_filter.statuses.end();
    if (!any && !m_filter.statusAll) {
        m_filter.statusAll = true;
        syncFilterTicks();
        cmdSearch_Click();
    }
}

// The filter-change step: no database work, the previous result stays in Data1.
void Wendle::cmdSearch_Click() {
    BusyPointer busy(m_dialogs);
    try {
        setNavigation(false, false, false, false);
        txtcounter->setText(searchPrompt());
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
            cmdFind->setFocus();
            cmdNext->setEnabled(false);
            cmdLast->setEnabled(false);
        }
    }
}

void Wendle::updatesearchtxt() {
    m_filter.statusText = m_filter.computeStatusText();
    txtSearch->setText(m_filter.searchParameterText());
}

void Wendle::gensearch() {
    Data1->setRecordSource(m_filter.searchQuery());
    Data1->refresh();
}

void Wendle::CmdReset_Click() {
    BusyPointer busy(m_dialogs);
    QString failure;
    try {
        m_filter.reset();
        syncFilterTicks();
        txtLoadpatch->setText(QString());
        updatesearchtxt();
        Data1->setRecordSource(SearchFilter::resetQuery(m_filter.searchString));
        Data1->refresh();
        if (Data1->recordCount() > 0) {
            Data1->moveLast();
            m_count = Data1->recordCount();
            Data1->moveFirst();
        }
        cmdFind->setFocus();
        setNavigation(true, true, false, false);
        m_count = Data1->recordCount();
        if (m_count > 0) {
            Data1->moveLast();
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
    // Failure path, also taken for an empty table (with an empty message).
    txtCount->setText(QString::number(Data1 ? Data1->recordCount() : 0));
    m_dialogs.messageBox(failure);
    txtSearch->setText(m_filter.resetFailureText());
}

void Wendle::cmdSearchDatabase_Click() {
    std::optional<BusyPointer> busy(m_dialogs);
    try {
        gensearch();
        setNavigation(true, true, false, false);
        cmdNext->setFocus();
        if (!hasCurrentRow()) {
            txtDescription->setText(QStringLiteral("No records found"));
            m_count = 0;
            m_position = 0;
            setCounter(m_position, m_count);
            m_dialogs.beep();
            cmdFind->setFocus();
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
        loadpatchLookup();
    } catch (const std::exception&) {
        txtCount->setText(QString::number(Data1->recordCount()));
    }
}

void Wendle::cmdNext_Click() {
    m_count = Data1->recordCount();
    std::optional<BusyPointer> busy(m_dialogs);
    try {
        if (hasCurrentRow()) {
            Data1->moveNext();
            ++m_position;
            setCounter(m_position, m_count);
            cmdPrevious->setEnabled(true);
            cmdFirst->setEnabled(true);
            loadpatchLookup();
            if (!hasCurrentRow()) {
                Data1->movePrevious();
                cmdNext->setEnabled(false);
                cmdLast->setEnabled(false);
            }
            busy.reset();
            if (m_position == m_count) {
                cmdPrevious->setEnabled(true);
                cmdFirst->setEnabled(true);
                cmdPrevious->setFocus();
                cmdNext->setEnabled(false);
                cmdLast->setEnabled(false);
            }
        } else {
            // An empty result has nowhere to move back to.
            if (Data1->recordCount() > 0 && !Data1->isBOF()) {
                Data1->movePrevious();
            }
            m_dialogs.beep();
            cmdFind->setFocus();
            setNavigation(false, false, false, false);
        }
    } catch (const DbError&) {
        // The window stays usable; the pointer is restored on the way out.
    }
}

void Wendle::cmdPrevious_Click() {
    std::optional<BusyPointer> busy(m_dialogs);
    cmdNext->setEnabled(true);
    cmdLast->setEnabled(true);
    try {
        if (hasCurrentRow()) {
            Data1->movePrevious();
            loadpatchLookup();
            if (!hasCurrentRow()) {
                Data1->moveNext();
                cmdPrevious->setEnabled(false);
                cmdFirst->setEnabled(false);
            }
            busy.reset();
            --m_position;
            setCounter(m_position, m_count);
            if (m_position == m_count) {
                cmdPrevious->setEnabled(false);
                cmdFirst->setEnabled(false);
                cmdNext->setFocus();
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
            cmdNext->setFocus();
            cmdPrevious->setEnabled(false);
            cmdFirst->setEnabled(false);
        }
    } catch (const DbError&) {
    }
}

void Wendle::cmdFirst_Click() {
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
    } catch (const DbError&) {
    }
}

void Wendle::cmdLast_Click() {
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
    } catch (const DbError&) {
    }
}

void Wendle::loadpatchLookup() {
    try {
        Data2->setRecordSource(loadpatchQuery(txtPatch->text(), txtIssue->text()));
        Data2->refresh();
        txtLoadpatch->setText(QString());
        if (Data2->recordCount() == 0) {
            return;
        }
        QStringList software;
        for (Data2->moveFirst(); !Data2->isEOF(); Data2->moveNext()) {
            software << Data2->field(field::Software);
        }
        Data2->moveFirst();
        txtLoadpatch->setText(loadpatchText(software, false));
    } catch (const DbError&) {
        txtLoadpatch->setText(QString());
    }
}

void Wendle::cmdFind_Click() {
    try {
        cmdNext->setEnabled(false);
        cmdLast->setEnabled(false);
        txtcounter->setText(searchPrompt());
        clearShownPatch();
        m_filter.searchString.clear();
        const QString answer =
            m_dialogs.inputBox(findPrompt(), QStringLiteral("Search"), QString());
        m_filter.searchString = replaceSearchToken(answer.isNull() ? QString() : answer);
        if (m_filter.searchString.isNull()) {
            m_filter.searchString = QString();
        }
        updatesearchtxt();
    } catch (const std::exception&) {
        txtCount->setText(QString::number(Data1->recordCount()));
    }
}

void Wendle::mnuDisplay_Click() {
    if (txtcounter->text().contains(QStringLiteral("to reset search parameters."),
                                    Qt::CaseInsensitive)) {
        cmdSearchDatabase_Click();
    }
    showPatchList();
}

}  // namespace wendle
