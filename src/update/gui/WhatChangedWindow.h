#pragma once

#include <QDate>
#include <QMainWindow>
#include <functional>
#include <utility>
#include <vector>

#include "update/ChangeHistory.h"

class QAction;
class QLineEdit;
class QLabel;
class QPushButton;
class QTableWidget;

class QChartView;

namespace wendle::platform {
class Dialogs;
class TextBox;
}  // namespace wendle::platform
namespace wendle::database {
class PatchDatabase;
}  // namespace wendle::database

namespace wendle::update {

// What the recorded updates changed: a list of them with their dates and counts (newest
// first), a chart of the counts per update, and the change report of the update chosen in the
// list or of every update made since a date.
class WhatChangedWindow : public QMainWindow {
    Q_OBJECT

public:
    // Takes the owner's position and size; closes when the owner goes away.
    WhatChangedWindow(database::PatchDatabase& db, platform::Dialogs& dialogs, QWidget* owner);

    // The updates again, as the database holds them now; the newest is shown. False when they
    // cannot be read (said in a message box).
    bool refresh();
    // The report of one recorded update.
    void showUpdate(int number);
    // The report of every update made on or after the start of the day.
    void showSince(const QDate& day);

    const std::vector<RecordedUpdate>& updates() const { return m_updates; }

    QTableWidget* grdUpdates = nullptr;
    QChartView* chtCounts = nullptr;
    QLineEdit* dtSince = nullptr;  // the day, as yyyy-mm-dd
    QPushButton* cmdSince = nullptr;
    QLabel* lblShown = nullptr;
    platform::TextBox* txtReport = nullptr;
    QAction* mnuExit = nullptr;

    // The grid's columns.
    static QStringList columnTitles();
    // What the chart shows: per bar, its update's number and the five counts stacked in it.
    std::vector<std::pair<QString, std::vector<int>>> chartBars() const;

private:
    void fillGrid();
    void fillChart();
    bool read(const std::function<void()>& reading);

    database::PatchDatabase& m_db;
    platform::Dialogs& m_dialogs;
    std::vector<RecordedUpdate> m_updates;
};

}  // namespace wendle::update
