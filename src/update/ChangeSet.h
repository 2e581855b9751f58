#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wendle::database {
class Database;
}  // namespace wendle::database

// What an update changed in FULL OUT: the patch rows before and after, keyed by (PATCH NUMBER,
// ISSUE). Rows without a patch number, the summary record among them, take no part.
namespace wendle::update {

enum class ChangeKind {
    New,          // the key was not there before
    Removed,      // the key is gone
    Status,       // old and new STATUS
    Recommended,  // the "R" mark gained or lost
    Replacement,  // old and new Replacement
};

// The KIND text stored for each kind: "new", "removed", "status", "recommended",
// "replacement".
QString kindName(ChangeKind kind);
// The KIND of the row that holds the two document dates.
inline const QString kDatesKind = QStringLiteral("dates");

struct PatchChange {
    ChangeKind kind = ChangeKind::New;
    QString patchNumber;
    QString issue;
    QString patchClass;
    QString oldValue;         // null: no value (always for New)
    QString newValue;         // null: no value (always for Removed)
    QString descriptionLine;  // first line of the description
    QString recommended;      // the row's RECOMMENDED (the old row's for Removed)

    bool operator==(const PatchChange&) const = default;
};

// How many changes of each kind an update found, with the two document dates.
struct ChangeCounts {
    QString previousDate;  // document date of the data replaced; null when unknown
    QString newDate;       // document date of the new data; null without a date line
    std::array<int, 5> byKind{};

    int count(ChangeKind kind) const { return byKind.at(static_cast<size_t>(kind)); }
    // "2 new, 1 removed, 3 status changed, 0 recommended changed, 1 replacement changed"
    QString countsText() const;
};

struct ChangeSet {
    QString previousDate;  // document date of the data replaced; null when unknown
    QString newDate;       // document date of the new data; null without a date line
    std::vector<PatchChange> changes;

    ChangeCounts counts() const;
    QString countsText() const { return counts().countsText(); }
};

// The change set the last completed update stored; nothing when none is recorded.
std::optional<ChangeSet> loadChangeSet(const database::Database& db);

// The document date a summary record's description names, or a null text when it names none.
QString documentDateOf(const QString& summaryDescription);

}  // namespace wendle::update
