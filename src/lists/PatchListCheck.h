#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace wendle {

struct SoftwareLevel;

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
    virtual std::vector<RecommendedRow> recommended(const SoftwareLevel& level) = 0;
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
    const SoftwareLevel* level = nullptr;
};

// Lookup failures passed over before a check gives up.
inline constexpr int kCheckFailureLimit = 100;

struct CheckOutcome {
    QByteArray report;  // every line in the single-byte code page, ending in CR LF
    int patchLines = 0;
    int ok = 0;
    int update = 0;
    int withdrawn = 0;
    int higherIssue = 0;
    int missingRecommended = 0;
    int failures = 0;
    bool aborted = false;
    QString failure;  // the last failure's description

    // A finding that asks for work on the switch: update, withdrawn or higher issue.
    bool needsAttention() const { return update + withdrawn + higherIssue > 0; }
};

// Checks a switch's patch listing (file bytes) against the patch table. A failing lookup is
// counted and passed over; at the limit the check gives up with the report written so far.
CheckOutcome checkListing(std::string_view listing, PatchLookup& lookup,
                          const CheckOptions& options);

// The check as the window runs it: reads the listing file and writes the report file. An
// unreadable listing or an unwritable report gives up like the failure limit does.
CheckOutcome checkListingFile(const QString& listingPath, const QString& reportPath,
                              PatchLookup& lookup, const CheckOptions& options);

}  // namespace wendle
