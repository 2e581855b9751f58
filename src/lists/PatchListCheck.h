#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <array>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace wendle::platform {
class FileError;
class InputFile;
}  // namespace wendle::platform
namespace wendle::database {
struct SoftwareLevel;
}  // namespace wendle::database

namespace wendle::lists {

// A row of FULL OUT as the check reads it.
struct LookupRow {
    QString patchNumber;
    QString issue;
    QString patchClass;
    QString status;
    QString replacement;
};

// A recommended, released patch fitting a level, for the list of those a switch lacks.
struct RecommendedRow {
    QString patchNumber;
    QString issue;
    QString patchClass;
    QString description;
};

// Where the check finds patches. Both calls throw DbError when the table cannot be read.
class PatchLookup {
public:
    virtual ~PatchLookup() = default;
    // The rows whose PATCH NUMBER is exactly this text, in the table's order.
    virtual std::vector<LookupRow> rows(const QString& patchNumber) = 0;
    // Rows with RECOMMENDED "R", STATUS "RELEASED" and "Y" in the level's column, in order.
    virtual std::vector<RecommendedRow> recommended(const database::SoftwareLevel& level) = 0;
};

// A patch line of a listing: positions 6, 9, 11 and 12 (1-based) hold blanks.
bool isPatchLine(std::string_view line);
// A line that starts a block: "LPAT" in any letter case.
bool startsBlock(std::string_view line);
// A whole number written with blanks around it and leading zeros; nothing else reads as one.
std::optional<int> wholeNumber(std::string_view text);

struct CheckOptions {
    QString supportEmail;  // named in the second header line
    QString reportPath;    // named in the third line: the fixed path as written (c:\patchlst.txt)
    // With a level, the report ends with the recommended patches the switch lacks.
    const database::SoftwareLevel* level = nullptr;
};

// Lookup failures passed over before a check gives up.
inline constexpr int kCheckFailureLimit = 100;

struct CheckOutcome {
    QByteArray report;  // checkListing only: every line in the single-byte code page, with CR LF
    int patchLines = 0;
    int ok = 0;
    int update = 0;
    int withdrawn = 0;  // withdrawn lines: a patch line may give several
    int higherIssue = 0;
    int missingRecommended = 0;
    // Patch lines with at least one withdrawn line, and those whose number the lookup did
    // not find.
    int withdrawnPatchLines = 0;
    int notInTable = 0;
    int failures = 0;
    bool aborted = false;
    QString failure;  // the last failure's description
    // The listing was refused or cut short while it was read (not a regular file, changed
    // meanwhile): the check gave up on it for a reason the user must be told.
    bool listingRefused = false;

    // A finding that asks for work on the switch: update, withdrawn or higher issue.
    bool needsAttention() const { return update + withdrawn + higherIssue > 0; }
};

// Takes the report a piece at a time, in order; throws FileError when it cannot.
using ReportSink = std::function<void(std::string_view bytes)>;

// The check of a listing fed to it a piece at a time, writing the report as it goes. It keeps
// no more of a line than the positions it examines, so its memory stays the same whatever
// the size of the listing or the length of its lines. A failing lookup is counted and passed
// over; at the limit, or once the report cannot be written, the check gives up with the
// report written so far.
class ListingCheck {
public:
    // Writes the three header lines at once.
    ListingCheck(PatchLookup& lookup, const CheckOptions& options, ReportSink report);

    // Any piece of the listing: a line or its end may be split anywhere.
    void feed(std::string_view bytes);
    // Gives up as at the failure limit, for a listing that cannot be read on.
    void giveUp(const QString& failure);
    bool aborted() const { return m_out.aborted; }
    // The end of the listing: its last line, then the recommended patches of the level.
    CheckOutcome finish();

private:
    // The first bytes of a line: all that is examined of it.
    struct Head {
        std::array<char, 12> bytes{};
        size_t size = 0;
        std::string_view view() const { return {bytes.data(), size}; }
    };

    void take(std::string_view piece);
    void endLine();
    void write(std::string_view bytes);
    void writeLine(const QString& text);
    void fail(const QString& message);
    void checkPatchLine(std::string_view line);
    void listMissingRecommended(const database::SoftwareLevel& level);

    PatchLookup& m_lookup;
    const CheckOptions& m_options;
    ReportSink m_report;
    CheckOutcome m_out;
    QSet<QString> m_listed;  // the listing's patch numbers, kept only for the level's list
    Head m_line;             // the line being read
    bool m_lineStarted = false;
    bool m_afterCr = false;  // the last piece ended in a CR: an LF first in the next is its pair
    int m_blockLeft = 0;     // lines of an LPAT block still to copy to the report
    Head m_blockLast;        // the block's last line so far, examined if the listing ends in it
};

// Feeds the whole listing file to the check, and checks the file did not change meanwhile.
// Throws FileError; the check then holds what was fed before.
void feedListing(platform::InputFile& listing, ListingCheck& check);

// Gives a check the whole of one listing, a piece at a time (feedListing, for a file).
using ListingFeed = std::function<void(ListingCheck& check)>;
// Told why a listing could not be read to its end.
using ListingFailure = std::function<void(const platform::FileError& error)>;

// One listing through the check: its header lines, all that feed gives it, then its end. A
// FileError thrown while it is fed is the listing's, unless the report threw it: given
// listingFailed, the check is told it and gives up with the report as far as it got, as at
// the failure limit. The report's errors, and the listing's without listingFailed, go to the
// caller, with every other exception.
CheckOutcome runListingCheck(PatchLookup& lookup, const CheckOptions& options, ReportSink report,
                             const ListingFeed& feed, const ListingFailure& listingFailed = {});
// The same with the report kept in memory, as the outcome's.
CheckOutcome runListingCheck(PatchLookup& lookup, const CheckOptions& options,
                             const ListingFeed& feed);

// Checks a switch's patch listing held in memory (file bytes); the report is the outcome's.
CheckOutcome checkListing(std::string_view listing, PatchLookup& lookup,
                          const CheckOptions& options);

// What an output aimed at a listing being checked is told (see ProtectedInputs).
QString listingBeingChecked(const QString& listingPath);

// The check as the window runs it: reads the listing file and writes the report file, a
// piece at a time. An unreadable listing or an unwritable report gives up like the failure
// limit does.
CheckOutcome checkListingFile(const QString& listingPath, const QString& reportPath,
                              PatchLookup& lookup, const CheckOptions& options);

}  // namespace wendle::lists
