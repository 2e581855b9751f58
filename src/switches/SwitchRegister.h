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
class TableLookup;
namespace update {
class PatchChangeTimes;
}  // namespace update

namespace switches {

// One file of the listings folder: one switch, named by the file name without its extension.
struct SwitchListing {
    QString name;
    QString path;
    QDateTime modified;
    qint64 size = 0;
};

// The regular files directly in the folder (and links that lead nowhere), hidden ones left
// out, by name. Throws FileError naming the folder when it is missing or cannot be read.
std::vector<SwitchListing> listingsIn(const QString& folder);

// What a switch needs, in the order the register shows it first.
enum class Attention { Withdrawn, Update, HigherIssue, Unreadable, None };

// One row of the register: the check's findings for one switch's listing.
struct SwitchRow {
    QString name;
    QString path;
    QDateTime listingDate;
    int patchesListed = 0;
    int upToDate = 0;
    int update = 0;
    int withdrawn = 0;
    int higherIssue = 0;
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
    QString error;  // why the listing could not be checked; empty when it was

    // The first of what the switch needs.
    Attention attention() const;
    bool needsAttention() const { return attention() != Attention::None; }
};

// Switches that need attention first (withdrawn, then update, then higher issue, then those
// that could not be read), then by name.
bool attentionOrder(const SwitchRow& a, const SwitchRow& b);
void sortByAttention(std::vector<SwitchRow>& rows);

// The register's columns, as the window's headers, the TSV's and the CSV's first line name
// them, and one row's texts in that order. A row without a stored update has no value in
// "Changed by the last update": a null text.
QStringList columnTitles();
enum Column {
    SwitchColumn,
    DateColumn,
    ListedColumn,
    UpToDateColumn,
    UpdateColumn,
    WithdrawnColumn,
    HigherIssueColumn,
    ChangedColumn,
    ChangedSinceColumn,
    AttentionColumn,
    ColumnCount
};
QStringList rowTexts(const SwitchRow& row);

// The table for a spreadsheet: UTF-8, a header line, CR LF line ends, fields quoted where
// they hold a comma, a quote or a line end.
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
    // read, or whose lookups fail, gives a row with its error.
    std::optional<SwitchRow> row(const SwitchListing& listing);
    // The switches of the listings in attention order. progress gets the listings done and
    // their number before each one; when it returns false the rows are left unfinished and
    // none is returned.
    using Progress = std::function<bool(int done, int total)>;
    std::optional<std::vector<SwitchRow>> rows(const std::vector<SwitchListing>& listings,
                                               const Progress& progress = {});

    // The check of the listing with its report in memory: the text the check writes. Throws
    // FileError when the listing cannot be read.
    CheckOutcome report(const QString& listingPath);

private:
    CheckOptions m_options;
    std::unique_ptr<TableLookup> m_table;
    std::unique_ptr<SharedLookup> m_lookup;
    // The patch numbers the last update touched, in order; none without a stored update.
    std::optional<std::vector<int>> m_changed;
    std::unique_ptr<update::PatchChangeTimes> m_changeTimes;
};

// True while the connection is in the middle of a transaction: what it would read then is
// not yet the table.
bool writing(const Database& db);

// The listing of the switch with that name, or that file name; throws Error when there is
// none, or when several files give the name.
const SwitchListing& listingNamed(const std::vector<SwitchListing>& listings, const QString& name);

}  // namespace switches
}  // namespace wendle
