/*
 * Turns the rows of a result into one page of the list: each row adds a line to every column, with
 * blanks before the short fields and the description cut down; fillPage moves the cursor row by
 * row until the page holds kRowsPerPage rows or the result ends.
 */
#include "lists/PatchListPage.h"

#include "lists/ListedResult.h"

namespace wendle::lists {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kTwoBlanks = QStringLiteral("  ");
const QString kFiveBlanks = QStringLiteral("     ");

}  // namespace

QString shortDescription(const QString& description) {
    const qsizetype end = description.indexOf(kCrLf);
    // "Fix\r\nmore" gives "Fix"; text without CR LF is kept whole, then cut to 100 characters.
    return (end < 0 ? description : description.left(end)).left(kDescriptionWidth);
}

void ListPage::append(const ListRow& row) {
    patch << row.patchNumber;
    issue << kTwoBlanks + row.issue;
    patchClass << kTwoBlanks + row.patchClass;
    status << kTwoBlanks + row.status;
    // Without a level cell the Software column gets no line, so it stays empty for that row.
    if (row.levelCell) {
        software << kFiveBlanks + *row.levelCell;
    }
    description << shortDescription(row.description);
    ++rows;
}

QString ListPage::columnText(const QStringList& lines) { return lines.join(kCrLf); }

QString ListPage::descriptionText() const {
    QString text = columnText(description);
    if (!note.isEmpty()) {
        // The first CR LF ends the last row, and the second leaves the one empty line.
        text += kCrLf + kCrLf + note;
    }
    return text;
}

ListPage fillPage(ListedResult& result, const QString& note) {
    ListPage page;
    page.append(result.row());
    while (page.rows < kRowsPerPage) {
        result.moveNext();
        // Running off the end returns before the note is set, so the note shows only on a full
        // page.
        if (result.atEnd()) {
            return page;
        }
        page.append(result.row());
    }
    page.note = note;
    return page;
}

}  // namespace wendle::lists
