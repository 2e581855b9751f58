/*
 * Describes the switch table's columns and turns a SwitchRow into the text of each cell.
 * columnInfo holds the columns once, in the order shown; columnTitles and rowTexts both walk that
 * list, so titles and cells stay aligned. cellText picks each cell's text from the row's counts,
 * its optional change counts and its error.
 */
#include "switches/SwitchColumns.h"

#include "switches/SwitchRow.h"

namespace wendle::switches {
namespace {

// Lets the reason read on after "cannot be checked: "; "File missing" becomes "file missing".
QString lowerFirst(QString text) {
    if (!text.isEmpty()) {
        text[0] = text[0].toLower();
    }
    return text;
}

QString attentionText(const SwitchRow& row) {
    // Names follow a fixed order: withdrawn 2 and update 1 give "withdrawn, update", and all four
    // at zero give "none". Up-to-date lines add nothing.
    QStringList needs;
    if (row.withdrawn > 0) {
        needs << QStringLiteral("withdrawn");
    }
    if (row.update > 0) {
        needs << QStringLiteral("update");
    }
    if (row.higherIssue > 0) {
        needs << QStringLiteral("higher issue");
    }
    if (row.notInTable > 0) {
        needs << QStringLiteral("not in the table");
    }
    return needs.isEmpty() ? QStringLiteral("none") : needs.join(QStringLiteral(", "));
}

QString changedSinceText(const SwitchRow& row) {
    // An absent count leaves the cell empty, unlike a count of 0, which shows "0"; with
    // changedAtLeast set, 3 reads "at least 3".
    if (!row.changedSinceListing) {
        return QString();
    }
    const QString n = QString::number(*row.changedSinceListing);
    return row.changedAtLeast ? QStringLiteral("at least ") + n : n;
}

// A column from its header: the title is the header on one line, so that each text is
// written once.
ColumnInfo fromHeader(Column column, const char* header, const QString& toolTip, bool number) {
    const QString lines = QString::fromUtf8(header);
    QString title = lines;
    // "/\n" joins without a space and other breaks become spaces:
    // "Withdrawn/\nsuperseded/\nobsolete" gives "Withdrawn/superseded/obsolete" and
    // "Patches\nlisted" gives "Patches listed". The broken form stays as the header lines.
    title.replace(QStringLiteral("/\n"), QStringLiteral("/"))
        .replace(QLatin1Char('\n'), QLatin1Char(' '));
    return {column, title, lines, toolTip, number};
}

}  // namespace

const std::vector<ColumnInfo>& columnInfo() {
    // Builds the tool tip shared by the count columns; it runs only while the static list is first
    // built.
    const auto counts = [](const char* what) {
        return QStringLiteral(
                   "Listed patch lines %1; a line counts once, however many findings "
                   "of the kind it has")
            .arg(QLatin1String(what));
    };
    // Built on the first call and kept; the order here is the order of the columns in titles and
    // row texts.
    static const std::vector<ColumnInfo> columns{
        fromHeader(
            SwitchColumn, "Switch",
            QStringLiteral("The listing's file name without its extension (the whole file name "
                           "where two listings share a name)"),
            false),
        fromHeader(DateColumn, "Listing date",
                   QStringLiteral("When the listing file was last saved"), false),
        fromHeader(ListedColumn, "Patches\nlisted", QStringLiteral("The listing's patch lines"),
                   true),
        fromHeader(UpToDateColumn, "Up to\ndate", counts("whose issue is the latest, released"),
                   true),
        fromHeader(UpdateColumn, "Update\navailable", counts("with a later released issue"), true),
        fromHeader(WithdrawnColumn, "Withdrawn/\nsuperseded/\nobsolete",
                   counts("whose issue is withdrawn, superseded or obsolete"), true),
        fromHeader(HigherIssueColumn, "Higher issue\nnot released",
                   counts("with a later issue that is not released"), true),
        fromHeader(NotInTableColumn, "Not in\nthe table",
                   QStringLiteral("Listed patch lines whose patch number the table does not hold"),
                   true),
        fromHeader(
            ChangedColumn, "Changed by\nthe last update",
            QStringLiteral("Listed patches whose rows the last update added, removed or changed"),
            true),
        fromHeader(ChangedSinceColumn, "Changed since\nthe listing",
                   QStringLiteral(
                       "Listed patches whose rows changed in any recorded update made after the "
                       "listing was saved (\"at least\" when the oldest recorded update is later "
                       "than the listing)"),
                   true),
        fromHeader(AttentionColumn, "Attention", QStringLiteral("What the switch needs"), false),
    };
    return columns;
}

QStringList columnTitles() {
    QStringList titles;
    for (const ColumnInfo& c : columnInfo()) {
        titles << c.title;
    }
    return titles;
}

QString cellText(const SwitchRow& row, Column column) {
    // Name and date show even for a row that could not be read, as they come before the error
    // check.
    if (column == SwitchColumn) {
        return row.shownName();
    }
    if (column == DateColumn) {
        // Year-month-day hours:minutes, zero-padded, so the text also sorts in time order.
        return row.listingDate.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    if (!row.error.isEmpty()) {
        // Counts of a listing read in part would mislead: the row says why instead.
        return column == AttentionColumn
                   ? QStringLiteral("cannot be checked: ") + lowerFirst(row.reason)
                   : QString();
    }
    switch (column) {
        case ListedColumn:
            return QString::number(row.patchesListed);
        case UpToDateColumn:
            return QString::number(row.upToDate);
        case UpdateColumn:
            return QString::number(row.update);
        case WithdrawnColumn:
            return QString::number(row.withdrawn);
        case HigherIssueColumn:
            return QString::number(row.higherIssue);
        case NotInTableColumn:
            return QString::number(row.notInTable);
        case ChangedColumn:
            // Empty when the row has no value, as distinct from 0.
            return row.changedByLastUpdate ? QString::number(*row.changedByLastUpdate) : QString();
        case ChangedSinceColumn:
            return changedSinceText(row);
        case AttentionColumn:
            return attentionText(row);
        // Any other column value gives an empty cell.
        default:
            return QString();
    }
}

QStringList rowTexts(const SwitchRow& row) {
    QStringList texts;
    // One text per column, in the same order as columnTitles.
    for (const ColumnInfo& c : columnInfo()) {
        texts << cellText(row, c.column);
    }
    return texts;
}

}  // namespace wendle::switches
