/*
 * Collects list text from a ListedResult and turns it into file bytes: patch lists,
 * status-and-description lists, and LPAT lists. Both collections walk the result's own cursor
 * forward through the shared collect template. Afterwards the cursor stands on the last row taken,
 * or past the end.
 */
#include "lists/ListFiles.h"

#include "lists/ListedResult.h"
#include "platform/Cp1252.h"
#include "platform/TextFile.h"

using wendle::platform::readFileBytes;
using wendle::platform::splitLines;
using wendle::platform::toCp1252;
using wendle::platform::writeFileBytes;

namespace wendle::lists {
namespace {

const QString kCrLf = QStringLiteral("\r\n");

// The walk both collections share: the first row always counts, then each next row until
// the limit or the end; a row repeating the number before it adds nothing under the rule.
template <typename Add>
ListCollection collect(ListedResult& result, RepeatRule rule, Add add) {
    ListCollection c;
    // The caller must already stand on a row: the first row is read and counted without checking
    // atEnd.
    QString previous = result.patchNumber();
    add(c.text, true);
    c.rowsTaken = 1;
    while (c.rowsTaken < kListLimit) {
        result.moveNext();
        if (result.atEnd()) {
            break;
        }
        const QString number = result.patchNumber();
        // For example, with DropRepeats the numbers 101, 101, 102 add 101 and 102, but rowsTaken
        // reaches 3, because every row visited counts toward the limit.
        if (rule == RepeatRule::KeepRepeats || number != previous) {
            add(c.text, false);
        }
        previous = number;
        ++c.rowsTaken;
    }
    return c;
}

}  // namespace

ListCollection collectPatchList(ListedResult& result, RepeatRule rule) {
    // A CR LF goes before every entry except the first, so the patch list text has no trailing
    // line end.
    return collect(result, rule, [&result](QString& text, bool first) {
        if (!first) {
            text += kCrLf;
        }
        text += result.patchNumber();
    });
}

ListCollection collectStatusList(ListedResult& result, RepeatRule rule) {
    return collect(result, rule, [&result](QString& text, bool) {
        const ListRow row = result.row();
        // Each status entry ends in its own CR LF, unlike the patch list.
        text += statusEntry(row.patchNumber, row.status, row.description) + kCrLf;
    });
}

QString statusEntry(const QString& patchNumber, const QString& status, const QString& description) {
    QString patch = patchNumber;
    // Pads by at most one blank. "1234" becomes "1234 ", then gains the separating blank.
    // leftJustified pads the status to ten characters but never cuts a longer status.
    if (patch.size() < 6) {
        patch += QLatin1Char(' ');
    }
    return patch + QLatin1Char(' ') + status.leftJustified(10) + QStringLiteral("  ") + description;
}

QString savePrompt(const ListCollection& collection) {
    return collection.limitReached() ? listtext::Prompt + kCrLf + listtext::LimitNote
                                     : listtext::Prompt;
}

QByteArray listFileBytes(const ListCollection& collection) {
    // Appends one CR LF. Because a status list's text already ends in CR LF, its file ends with an
    // empty line.
    return toCp1252(collection.text + kCrLf);
}

QByteArray lpatFileBytes(const QByteArray& patchListFile) {
    QByteArray out;
    // Empty lines produce nothing. Each kept line is written back with a CR LF ending, whatever
    // ending it had.
    for (std::string_view line :
         splitLines(std::string_view(patchListFile.constData(), size_t(patchListFile.size())))) {
        if (!line.empty()) {
            out += "LPAT ";
            out.append(line.data(), qsizetype(line.size()));
            out += "\r\n";
        }
    }
    return out;
}

void convertToLpat(const QString& path, const QString& workFile) {
    // The path is overwritten only after the whole LPAT text is already in the work file.
    writeFileBytes(workFile, lpatFileBytes(readFileBytes(path)));
    writeFileBytes(path, readFileBytes(workFile));
}

}  // namespace wendle::lists
