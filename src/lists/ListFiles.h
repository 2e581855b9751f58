#pragma once

#include <QByteArray>
#include <QString>

namespace wendle::lists {

class ListedResult;

// The three kinds of list file the Save menu writes.
enum class ListFormat { Patches, Lpat, StatusAndDescription };

// The patch list window drops a row that repeats the patch number before it; the old patch
// list window keeps every row.
enum class RepeatRule { DropRepeats, KeepRepeats };

inline constexpr int kListLimit = 100;

// Texts of the save action.
namespace listtext {
inline const QString PromptTitle = QStringLiteral("Location of patch list file");
inline const QString Prompt =
    QStringLiteral("Please enter the path and name where you want the patch list saved.");
inline const QString LimitNote = QStringLiteral("Number of patches limited to 100.");
inline const QString Saved = QStringLiteral("File saved as ");
inline const QString Hint = QStringLiteral("Press more to view Patch list.");
}  // namespace listtext

// The text collected for a file, and how many rows of the result it visited.
struct ListCollection {
    QString text;
    int rowsTaken = 0;
    // Every row visited counts, repeats included; at the limit the prompt says so.
    bool limitReached() const { return rowsTaken >= kListLimit; }
};

// Collects from the cursor's current row (the caller has moved to the first) for at most
// kListLimit rows: patch numbers separated by CR LF, or status entries each ending in CR LF.
ListCollection collectPatchList(ListedResult& result, RepeatRule rule);
ListCollection collectStatusList(ListedResult& result, RepeatRule rule);

// One entry of the status and description file, without its CR LF: the patch number (a
// blank appended when shorter than six characters), a blank, the status padded to ten, two
// blanks and the whole description.
QString statusEntry(const QString& patchNumber, const QString& status, const QString& description);

// The prompt, with the limit note on a line of its own once the limit was reached.
QString savePrompt(const ListCollection& collection);

// The chosen file as the save first writes it: the collected text and one CR LF, in the
// single-byte code page.
QByteArray listFileBytes(const ListCollection& collection);
// The LPAT list made from a written patch list: "LPAT " before every non-empty line.
QByteArray lpatFileBytes(const QByteArray& patchListFile);

// Turns the written patch list at path into the LPAT list through the work file, which
// stays on disk holding the same lines. Throws FileError; a failure leaves the plain list.
void convertToLpat(const QString& path, const QString& workFile);

}  // namespace wendle::lists
