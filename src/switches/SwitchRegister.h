#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "lists/PatchListCheck.h"
#include "switches/SwitchListing.h"
#include "switches/SwitchRow.h"

namespace wendle {

namespace database {
class Database;
}  // namespace database
namespace lists {
class TableLookup;
}  // namespace lists
namespace update {
class PatchChangeTimes;
}  // namespace update

namespace switches {

class SharedLookup;

// Checks the listings of one folder against FULL OUT and the change set of the last update,
// as they stand when it is made; its lookups and the change set are read once and serve
// every listing.
class SwitchRegister {
public:
    // Throws DbError when FULL OUT lacks what the check reads, or the change set cannot be
    // read.
    SwitchRegister(database::Database& db, const lists::CheckOptions& options);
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
    lists::CheckOutcome report(const QString& listingPath);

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

    lists::CheckOptions m_options;
    std::unique_ptr<lists::TableLookup> m_table;
    std::unique_ptr<SharedLookup> m_lookup;
    // The patch numbers the last update touched whose text the check can look up, in order;
    // none without a stored update.
    std::optional<std::vector<int>> m_changed;
    std::unique_ptr<update::PatchChangeTimes> m_changeTimes;
};

}  // namespace switches
}  // namespace wendle
