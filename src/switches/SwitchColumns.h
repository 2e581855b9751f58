#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace wendle::switches {

struct SwitchRow;

// The register's columns, in the order of the window, the TSV and the CSV.
enum Column {
    SwitchColumn,
    DateColumn,
    ListedColumn,
    UpToDateColumn,
    UpdateColumn,
    WithdrawnColumn,
    HigherIssueColumn,
    NotInTableColumn,
    ChangedColumn,
    ChangedSinceColumn,
    AttentionColumn,
    ColumnCount
};

struct ColumnInfo {
    Column column;
    QString title;    // the TSV's and the CSV's first line
    QString header;   // the window's header, on more than one line where it is long
    QString toolTip;  // what the column counts
    bool number;      // counts, aligned right and sorted as numbers
};
// Every column, in order: the one place a column is added.
const std::vector<ColumnInfo>& columnInfo();
QStringList columnTitles();

// One cell's text. A row without a stored update has no value in "Changed by the last
// update": a null text. A row that could not be checked has only its name, its date and its
// short reason.
QString cellText(const SwitchRow& row, Column column);
QStringList rowTexts(const SwitchRow& row);

}  // namespace wendle::switches
