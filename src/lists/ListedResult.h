#pragma once

#include <QString>
#include <optional>

namespace wendle::lists {

// What a list reads from one row, as the browser window shows it.
struct ListRow {
    QString patchNumber;
    QString issue;
    QString patchClass;
    QString status;
    QString description;
    // The chosen level's cell; no value at all while the level "All" is ticked.
    std::optional<QString> levelCell;
};

// The browser window whose result a list window walks. A list has no cursor of its own: it
// moves this one, so the cursor position is the whole paging state. The main window and
// the old patches window each give one; the paging, the list files and the list window
// work only through it.
class ListedResult {
public:
    virtual ~ListedResult() = default;

    // True when there is no current row: an empty result, or moved past the last row.
    virtual bool atEnd() const = 0;
    // Both throw DbError ("No current record.") where the data source refuses the move.
    virtual void moveFirst() = 0;
    virtual void moveNext() = 0;

    // The current row's patch number: all that collecting a patch list reads.
    virtual QString patchNumber() const = 0;
    // Every field a list row shows, with the chosen level read afresh.
    virtual ListRow row() const = 0;
    // The chosen level's caption for the Software header; empty while "All" is ticked.
    virtual QString levelCaption() const = 0;
};

}  // namespace wendle::lists
