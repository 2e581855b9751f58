/*
 * Shows the recorded update history, with every database read going through read(), which holds a
 * busy pointer and turns a DbError into a message box. refresh loads the updates into m_updates
 * (oldest first, since back() is taken as the newest), then fillGrid lists them newest first and
 * fillChart draws their counts as stacked bars. Choosing a grid row calls showUpdate with the
 * number stored in that row's cells, and the Show button parses the typed day and calls showSince.
 * showUpdate finds an update only among those that the last refresh loaded.
 */
#include "update/gui/WhatChangedWindow.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QSplitter>
#include <QStackedBarSeries>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QValueAxis>

#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "platform/BusyPointer.h"
#include "platform/Dialogs.h"
#include "platform/gui/SecondaryWindow.h"
#include "platform/gui/TextBox.h"
#include "update/ChangeReport.h"

using wendle::database::DbError;
using wendle::database::PatchDatabase;
using wendle::platform::BusyPointer;
using wendle::platform::Dialogs;
using wendle::platform::makeSecondaryWindow;
using wendle::platform::TextBox;

namespace wendle::update {
namespace {

// Every grid cell carries its update's number under this role, so a selection finds its update
// without parsing the first column's text.
constexpr int kNumberRole = Qt::UserRole;
// The one day format that the since box is given, parsed with and shown in: a four-digit year,
// then month and day with leading zeros.
const QString kDayFormat = QStringLiteral("yyyy-MM-dd");

// An invalid time, as for an update whose time was never recorded, shows as "not known"; a valid
// one is converted to local time and shown to the minute.
QString shownTime(const QDateTime& time) {
    return time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                          : QStringLiteral("not known");
}

QString shownDate(const QString& date) { return date.isEmpty() ? QStringLiteral("none") : date; }

// A first load adds every patch of the document: its bar would flatten all the others.
bool firstLoad(const RecordedUpdate& u) {
    // Example: an empty previous date with 2 new and nothing else counts as a first load and is
    // left out of the chart; the same update with 1 removed is kept.
    const ChangeCounts& c = u.counts;
    return c.previousDate.isEmpty() && c.count(ChangeKind::New) > 0 &&
           c.count(ChangeKind::Removed) + c.count(ChangeKind::Status) +
                   c.count(ChangeKind::Recommended) + c.count(ChangeKind::Replacement) ==
               0;
}

}  // namespace

// The first three columns are number, date and time; the rest must follow the order of
// counts.byKind, because fillGrid appends byKind in order after the first three and fillChart
// names bar set k after title 3 + k.
QStringList WhatChangedWindow::columnTitles() {
    return {QStringLiteral("Update"),
            QStringLiteral("Document date"),
            QStringLiteral("Made"),
            QStringLiteral("New"),
            QStringLiteral("Removed"),
            QStringLiteral("Status changed"),
            QStringLiteral("Recommended changed"),
            QStringLiteral("Replacement changed")};
}

WhatChangedWindow::WhatChangedWindow(PatchDatabase& db, Dialogs& dialogs, QWidget* owner)
    : m_db(db), m_dialogs(dialogs) {
    makeSecondaryWindow(*this, QStringLiteral("frmWhatChanged"), QStringLiteral("What Changed"));

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuExit = file->addAction(QStringLiteral("E&xit"));
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    connect(mnuExit, &QAction::triggered, this, &QWidget::close);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(splitter);
    auto* topLayout = new QHBoxLayout(top);
    // The column count comes from columnTitles, so a title added there adds a column to the grid.
    grdUpdates = new QTableWidget(0, int(columnTitles().size()), top);
    grdUpdates->setObjectName(QStringLiteral("grdUpdates"));
    grdUpdates->setAccessibleName(QStringLiteral("Recorded updates"));
    grdUpdates->setHorizontalHeaderLabels(columnTitles());
    grdUpdates->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdUpdates->setSelectionMode(QAbstractItemView::SingleSelection);
    grdUpdates->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdUpdates->setTabKeyNavigation(false);
    grdUpdates->verticalHeader()->hide();
    grdUpdates->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Only the new row is used: row -1 (no current cell, which showSince sets) or a row without an
    // item shows nothing.
    connect(grdUpdates, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (const QTableWidgetItem* item = row >= 0 ? grdUpdates->item(row, 0) : nullptr) {
            showUpdate(item->data(kNumberRole).toInt());
        }
    });

    chtCounts = new QChartView(top);
    chtCounts->setObjectName(QStringLiteral("chtCounts"));
    chtCounts->setAccessibleName(QStringLiteral("Changes per update"));
    chtCounts->setRenderHint(QPainter::Antialiasing);
    chtCounts->setMinimumSize(260, 180);
    // A picture of the grid's counts, with nothing to do by keyboard: no Tab stop (the grid
    // beside it gives a screen reader the same numbers).
    chtCounts->setFocusPolicy(Qt::NoFocus);
    chtCounts->viewport()->setFocusPolicy(Qt::NoFocus);
    // The grid takes three parts of the width and the chart two.
    topLayout->addWidget(grdUpdates, 3);
    topLayout->addWidget(chtCounts, 2);

    auto* bottom = new QWidget(splitter);
    auto* bottomLayout = new QVBoxLayout(bottom);
    auto* sinceRow = new QHBoxLayout;
    auto* sinceLabel = new QLabel(QStringLiteral("&Every update since:"), bottom);
    // A plain box for the date, typed as the command line takes it: a date box's day, month
    // and year would each hold the Tab key, and a screen reader meets its inner box unnamed.
    dtSince = new QLineEdit(QDate::currentDate().addMonths(-3).toString(kDayFormat), bottom);
    dtSince->setObjectName(QStringLiteral("dtSince"));
    dtSince->setAccessibleName(QStringLiteral("Every update since"));
    dtSince->setAccessibleDescription(QStringLiteral("A day, as yyyy-mm-dd"));
    // The mask admits only digits at the digit places; whether they make a real day is checked at
    // Show, so "2026-02-30" fills the mask but is refused there with a message.
    dtSince->setInputMask(QStringLiteral("9999-99-99"));
    sinceLabel->setBuddy(dtSince);
    cmdSince = new QPushButton(QStringLiteral("&Show"), bottom);
    cmdSince->setObjectName(QStringLiteral("cmdSince"));
    connect(cmdSince, &QPushButton::clicked, this, [this] {
        const QDate day = QDate::fromString(dtSince->text(), kDayFormat);
        if (!day.isValid()) {
            m_dialogs.messageBox(QStringLiteral("'%1' is not a day: type it as yyyy-mm-dd, for "
                                                "example 2026-12-01.")
                                     .arg(dtSince->text()),
                                 QString(), Dialogs::Icon::Exclamation);
            return;
        }
        showSince(day);
    });
    // Enter in the box does what clicking Show does, including the check of the day.
    connect(dtSince, &QLineEdit::returnPressed, cmdSince, &QPushButton::click);
    lblShown = new QLabel(bottom);
    lblShown->setObjectName(QStringLiteral("lblShown"));
    sinceRow->addWidget(sinceLabel);
    sinceRow->addWidget(dtSince);
    sinceRow->addWidget(cmdSince);
    sinceRow->addSpacing(12);
    sinceRow->addWidget(lblShown, 1);

    txtReport = new TextBox(bottom);
    txtReport->setObjectName(QStringLiteral("txtReport"));
    txtReport->setAccessibleName(QStringLiteral("Change report"));
    txtReport->setReadOnly(true);
    txtReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The typewriter style hint and fixed pitch make a monospaced font stand in when Courier New
    // is missing, so the report's columns still line up.
    QFont font(QStringLiteral("Courier New"));
    font.setPointSizeF(9.75);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    txtReport->setFont(font);
    bottomLayout->addLayout(sinceRow);
    bottomLayout->addWidget(txtReport, 1);
    splitter->addWidget(top);
    splitter->addWidget(bottom);
    // The report pane is given the stretch, so resizing the window grows the report rather than
    // the list and chart.
    splitter->setStretchFactor(1, 2);
    setCentralWidget(splitter);

    // Without an owner the window keeps its default geometry and does not close with anything
    // else.
    if (owner) {
        setGeometry(owner->geometry());
        connect(owner, &QObject::destroyed, this, &QWidget::close);
    }
}

// The busy pointer lives only inside the try block, so stack unwinding restores the pointer before
// the message box appears. Only DbError is caught; any other exception passes on to the caller.
bool WhatChangedWindow::read(const std::function<void()>& reading) {
    try {
        BusyPointer busy(m_dialogs);
        reading();
        return true;
    } catch (const DbError& e) {
        m_dialogs.messageBox(e.message(), QString(), Dialogs::Icon::Exclamation);
        return false;
    }
}

// The updates are read into a local vector first, so a failed read leaves m_updates, the grid and
// the chart as they were.
bool WhatChangedWindow::refresh() {
    std::vector<RecordedUpdate> updates;
    if (!read([&] { updates = recordedUpdates(m_db.db()); })) {
        return false;
    }
    m_updates = std::move(updates);
    fillGrid();
    fillChart();
    if (m_updates.empty()) {
        lblShown->setText(QStringLiteral("No update is recorded."));
        txtReport->setText(QString());
        return true;
    }
    // Signals are live again here, so this selection normally loads the newest report; the
    // explicit call below covers a row 0 that was already current, for which no change signal is
    // sent.
    grdUpdates->setCurrentCell(0, 0);  // the newest
    showUpdate(m_updates.back().number);
    return true;
}

void WhatChangedWindow::fillGrid() {
    // Without the blocker, replacing items could move the current cell and load reports partway
    // through the fill.
    const QSignalBlocker quiet(grdUpdates);
    grdUpdates->setRowCount(int(m_updates.size()));
    int row = 0;
    // Walking backwards puts the newest update in row 0. Each row holds the number, document date
    // and time, then the five counts.
    for (auto u = m_updates.rbegin(); u != m_updates.rend(); ++u, ++row) {
        QStringList texts{QString::number(u->number), shownDate(u->counts.newDate),
                          shownTime(u->time)};
        for (const int n : u->counts.byKind) {
            texts << QString::number(n);
        }
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            // Every cell, not only the first, carries the number, so whichever cell becomes
            // current identifies the row's update.
            item->setData(kNumberRole, u->number);
            // The date and time columns stay left-aligned; the number and count columns are
            // right-aligned.
            if (c != 1 && c != 2) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            grdUpdates->setItem(row, c, item);
        }
    }
}

void WhatChangedWindow::fillChart() {
    // A new chart is built on each call and swapped in below, so no series or axis is left over
    // from an earlier fill.
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Changes per update"));
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* series = new QStackedBarSeries;
    QStringList categories;
    const QStringList kinds = columnTitles().mid(3);
    std::vector<QBarSet*> sets;
    for (const QString& kind : kinds) {
        sets.push_back(new QBarSet(kind));
    }
    int most = 0;
    for (const RecordedUpdate& u : m_updates) {
        // In the history built by the tests' three imports, update 1 (2/0/0/0/0, no previous date)
        // is skipped and only updates 2 and 3 get bars.
        if (firstLoad(u)) {
            continue;
        }
        categories << QString::number(u.number);
        int all = 0;
        for (size_t k = 0; k < sets.size(); ++k) {
            *sets[k] << u.counts.byKind.at(k);
            all += u.counts.byKind.at(k);
        }
        // most ends as the tallest stacked total, which sets the top of the value axis.
        most = std::max(most, all);
    }
    for (QBarSet* set : sets) {
        series->append(set);
    }
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(categories);
    x->setTitleText(QStringLiteral("Update"));
    auto* y = new QValueAxis;
    // The floor of 1 keeps the axis a real range when there are no bars or all counts are zero,
    // for example when every update is a first load.
    y->setRange(0, std::max(most, 1));
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    QChart* old = chtCounts->chart();
    chtCounts->setChart(chart);
    delete old;  // the view gives up a chart it is handed a new one for, without deleting it
}

// Reads the bars back from the chart on show rather than from m_updates. The result is empty when
// the chart holds no stacked bar series or no category axis.
std::vector<std::pair<QString, std::vector<int>>> WhatChangedWindow::chartBars() const {
    std::vector<std::pair<QString, std::vector<int>>> bars;
    QChart* chart = chtCounts->chart();
    const auto* series = chart->series().isEmpty()
                             ? nullptr
                             : qobject_cast<QStackedBarSeries*>(chart->series().front());
    const auto axes = chart->axes(Qt::Horizontal);
    const auto* x = axes.isEmpty() ? nullptr : qobject_cast<QBarCategoryAxis*>(axes.front());
    if (!series || !x) {
        return bars;
    }
    for (int i = 0; i < x->count(); ++i) {
        std::vector<int> counts;
        for (const QBarSet* set : series->barSets()) {
            // The bar sets hold the integer counts as qreal, so converting back to int gives the
            // same numbers.
            counts.push_back(int(set->at(i)));
        }
        bars.emplace_back(x->at(i), counts);
    }
    return bars;
}

// Either the change set or the update's entry in m_updates may be missing, for example after the
// oldest updates were dropped from the history since the last refresh; either case is reported as
// no longer recorded.
void WhatChangedWindow::showUpdate(int number) {
    std::optional<ChangeSet> set;
    if (!read([&] { set = changesOf(m_db.db(), number); })) {
        return;
    }
    const auto u = std::find_if(m_updates.begin(), m_updates.end(),
                                [number](const RecordedUpdate& r) { return r.number == number; });
    if (!set || u == m_updates.end()) {
        lblShown->setText(QStringLiteral("Update %1 is no longer recorded.").arg(number));
        txtReport->setText(QString());
        return;
    }
    // m_updates is not empty here, because the update was just found in it.
    const bool newest = number == m_updates.back().number;
    lblShown->setText(QStringLiteral("Update %1, made %2").arg(number).arg(shownTime(u->time)));
    txtReport->setText(
        changeReport(*set, newest ? QStringLiteral("What changed in the last update")
                                  : QStringLiteral("What changed in update %1").arg(number)));
}

// startOfDay takes the day's start in local time, so "on or after" covers the whole chosen day
// wherever the program runs.
void WhatChangedWindow::showSince(const QDate& day) {
    std::optional<ChangeSet> set;
    if (!read([&] { set = changeSetSince(m_db.db(), day.startOfDay()); })) {
        return;
    }
    const QString since = day.toString(QStringLiteral("yyyy-MM-dd"));
    // The current cell is cleared with signals blocked so that the grid's handler does not try to
    // show an update in place of the combined report.
    const QSignalBlocker quiet(grdUpdates);
    grdUpdates->clearSelection();
    grdUpdates->setCurrentCell(-1, -1);
    if (!set) {
        lblShown->setText(QStringLiteral("No recorded update was made on or after %1.").arg(since));
        txtReport->setText(QString());
        return;
    }
    lblShown->setText(QStringLiteral("Every update made on or after %1").arg(since));
    txtReport->setText(
        changeReport(*set, QStringLiteral("What changed in the updates since %1").arg(since)));
}

}  // namespace wendle::update
