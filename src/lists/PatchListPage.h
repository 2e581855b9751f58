#pragma once

#include <QString>
#include <QStringList>

namespace wendle::lists {

class ListedResult;
struct ListRow;

inline constexpr int kRowsPerPage = 35;
inline constexpr int kDescriptionWidth = 100;

// The notes under a full page, in the Description column.
inline const QString kFirstPageNote =
    QStringLiteral("Only first 35 patches listed press more for next page of patches.");
inline const QString kMorePageNote =
    QStringLiteral("35 patches listed press more for next page of patches.");

// One page of the list: a line per row in each of the six columns, and the note.
struct ListPage {
    QStringList patch;
    QStringList issue;
    QStringList patchClass;
    QStringList status;
    QStringList software;  // stays empty while the level "All" is chosen
    QStringList description;
    QString note;  // empty on a page that ran off the end of the result
    int rows = 0;

    void append(const ListRow& row);

    // A column's text: lines joined by CR LF, none before the first or after the last.
    static QString columnText(const QStringList& lines);
    // The Description column also carries the note, after one empty line.
    QString descriptionText() const;
};

// The description up to its first CR LF, and of that at most the first 100 characters.
QString shortDescription(const QString& description);

// Fills a page from the cursor's current row, which must exist, with the note shown when
// the page is full. A full page leaves the cursor on its last row, so the next page begins
// with it again; a page that runs off the end leaves the cursor past the last row.
ListPage fillPage(ListedResult& result, const QString& note);

}  // namespace wendle::lists
