#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lists/PatchListCheck.h"
#include "switches/SharedLookup.h"

namespace wendle {

class Database;
class ProtectedInputs;
class TableLookup;
namespace update {
class PatchChangeTimes;
}  // namespace update

namespace switches {

// One file of the listings folder: one switch, named by the file name without its extension.
// Names keep the file system's bytes (platform/FileName.h).
struct SwitchListing {
    QString name;
    QString path;
    QDateTime modified;
    qint64 size = 0;
};

// The regular files directly in the folder (and links that lead nowhere), hidden ones left
// out, by name; a name that is not UTF-8 is listed all the same. Throws FileError naming
// the folder when it is missing or cannot be read.
std::vector<SwitchListing> listingsIn(const QString& folder);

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

// The table for a spreadsheet: UTF-8, a header line, CR LF line ends, fields quoted where
// they hold a comma, a quote or a line end. A cell that a spreadsheet would take for a
// formula gets a leading "'"; an undecodable byte of a name is written "\xNN".
QByteArray csv(const std::vector<SwitchRow>& rows);

// Checks the listings of one folder against FULL OUT and the change set of the last update,
// as they stand when it is made; its lookups and the change set are read once and serve
// every listing.
class SwitchRegister {
public:
    // Throws DbError when FULL OUT lacks what the check reads, or the change set cannot be
    // read.
    SwitchRegister(Database& db, const CheckOptions& options);
    ~SwitchRegister();
    SwitchRegister(const SwitchRegister&) = delete;
    SwitchRegister& operator=(const SwitchRegister&) = delete;

    // The switch's row; none for a file that holds no patch line. A listing that cannot be
    // read, or whose lookups fail, gives a row with its error. A listing rewritten while it
    // is read is read again, a few times; then its row says it changed.
    std::optional<SwitchRow> row(const SwitchListing& listing);
    // The switches of the listings in attention order. progress gets the listings done and
    // their number before each one; when it returns false the rows are left unfinished and
    // none is returned.
    using Progress = std::function<bool(int done, int total)>;
    std::optional<std::vector<SwitchRow>> rows(const std::vector<SwitchListing>& listings,
                                               const Progress& progress = {});

    // The check of the listing with its report in memory: the text the check writes, except
    // that the report names the listing it was made from rather than the check's report
    // file, which it never reaches. Throws FileError when the listing cannot be read.
    CheckOutcome report(const QString& listingPath);

    // The listing of the table's switch with that name, or that file name; throws Error when
    // the table has none (a file without a patch line is not in it), or when several
    // switches give the name.
    const SwitchListing& listingNamed(const std::vector<SwitchListing>& listings,
                                      const QString& name);

    // Attempts at reading a listing that changes while it is read, and the pause before the
    // first retry (doubled before each next one).
    static constexpr int kReadAttempts = 5;
    static constexpr int kRetryPauseMs = 10;

private:
    struct Reading;
    Reading read(const SwitchListing& listing);

    CheckOptions m_options;
    std::unique_ptr<TableLookup> m_table;
    std::unique_ptr<SharedLookup> m_lookup;
    // The patch numbers the last update touched whose text the check can look up, in order;
    // none without a stored update.
    std::optional<std::vector<int>> m_changed;
    std::unique_ptr<update::PatchChangeTimes> m_changeTimes;
};

// Guards every listing of the folder, as it stands now, against an output (ProtectedInputs):
// a report saved over a listing would lose the switch. A folder that cannot be read holds
// nothing to guard.
void protectListings(ProtectedInputs& inputs, const QString& folder);

}  // namespace switches
}  // namespace wendle
