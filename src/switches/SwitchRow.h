#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace wendle::switches {

// What a switch needs, in the order the register shows it first.
enum class Attention { Withdrawn, Update, HigherIssue, NotInTable, Unreadable, None };

// One row of the register: the check's findings for one switch's listing. The counts count
// patch lines: a line with two findings of one kind counts once in that kind's column.
struct SwitchRow {
    QString name;
    QString path;
    QString fileName;
    // Another row has the same name: this one is shown by its file name.
    bool sameName = false;
    QDateTime listingDate;
    int patchesListed = 0;
    int upToDate = 0;
    int update = 0;
    int withdrawn = 0;
    int higherIssue = 0;
    int notInTable = 0;  // patch lines whose number the table does not hold
    // Listed patches that the last update added, removed or changed; none without a stored
    // update.
    std::optional<int> changedByLastUpdate;
    QStringList changedPatches;
    // Listed patches whose rows changed in a recorded update made after the listing's time;
    // none without a recorded update. changedAtLeast: the history starts after the listing,
    // so earlier updates may have changed more.
    std::optional<int> changedSinceListing;
    bool changedAtLeast = false;
    QStringList changedSincePatches;
    QString error;   // why the listing could not be checked, in full; empty when it was
    QString reason;  // the same, short: no file name

    // The name the table shows (with the file system's bytes).
    const QString& shownName() const { return sameName ? fileName : name; }
    // The first of what the switch needs.
    Attention attention() const;
    bool needsAttention() const { return attention() != Attention::None; }
};

// Switches that need attention first (withdrawn, then update, then higher issue, then patches
// not in the table, then those that could not be read), then by name.
bool attentionOrder(const SwitchRow& a, const SwitchRow& b);
// Marks the rows that share a name, and puts them in attention order.
void arrange(std::vector<SwitchRow>& rows);

}  // namespace wendle::switches
