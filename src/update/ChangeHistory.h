#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "update/ChangeSet.h"

namespace wendle::database {
class Database;
class Statement;
}  // namespace wendle::database

// Every recorded update of FULL OUT: UPDATE HISTORY holds one row per update (its number, both
// document dates, when it was made and its five counts), CHANGE HISTORY the changes of each,
// numbered by their update. LAST UPDATE CHANGES stays the last update's set as before.
namespace wendle::update {

// How many updates the history keeps (the setting ChangeHistoryUpdates): ten years of
// monthly documents at the least.
inline constexpr int kHistoryUpdatesDefault = 120;
inline constexpr int kHistoryUpdatesMin = 120;
inline constexpr int kHistoryUpdatesMax = 100000;

struct RecordedUpdate {
    int number = 0;
    ChangeCounts counts;  // both document dates and the five counts
    QDateTime time;       // when the update was made, in UTC; invalid when not known

    bool operator==(const RecordedUpdate&) const = default;
};

// An update time as UPDATE TIME stores it, "2026-12-14T23:05:12Z" (UTC, so the texts sort as
// the times do); the null text for an invalid time. Seconds only: comparisons with a listing
// treat an update in the listing's second as after it.
QString storedTime(const QDateTime& time);
QDateTime timeFromStored(const QString& stored);

// Keeps the history in the update's transaction. Made before LAST UPDATE CHANGES is emptied:
// a database whose change set was stored before the history existed starts its history with
// that set, as update 1 of unknown time.
class HistoryWriter {
public:
    // kept: how many updates to keep, kHistoryUpdatesMin to kHistoryUpdatesMax.
    HistoryWriter(database::Database& db, int kept);
    // Records the change set LAST UPDATE CHANGES now holds as the next update, made at when,
    // and drops the oldest updates beyond the number kept.
    void record(const ChangeCounts& counts, const QDateTime& when);

private:
    database::Database& m_db;
    int m_kept;
};

// The recorded updates, oldest first. A database with a change set but no history yet has that
// set as update 1 of unknown time; one without either has none.
std::vector<RecordedUpdate> recordedUpdates(const database::Database& db);

// The change set of one recorded update; nothing when no update has that number.
std::optional<ChangeSet> changesOf(const database::Database& db, int number);

// The fields the two statements below give, in order: UPDATE NUMBER, PREVIOUS DATE, DOCUMENT
// DATE, UPDATE TIME, then the fields of LAST UPDATE CHANGES from KIND on.
QStringList datedChangeFields();

// Every change of the updates made at or after since, oldest first. An update of unknown time
// is not among them: nothing says it was made after since.
std::unique_ptr<database::Statement> changesSince(const database::Database& db,
                                                  const QDateTime& since);
// Every recorded change of one patch number (exact text), oldest first.
std::unique_ptr<database::Statement> patchHistory(const database::Database& db,
                                                  const QString& patchNumber);

// A change read back from one of the statements above.
struct DatedChange {
    RecordedUpdate update;  // without its counts
    PatchChange change;
};
DatedChange datedChange(const database::Statement& row);

// The changes of every update made at or after since as one change set: the previous date of
// the first, the document date of the last. Nothing when no update qualifies.
std::optional<ChangeSet> changeSetSince(const database::Database& db, const QDateTime& since);

// The start of a date given as "yyyy-MM-dd" (local time), or a time given as ISO 8601
// ("2026-12-01T08:00", with seconds, "Z" or an offset); invalid for anything else.
QDateTime sinceFromText(const QString& text);

}  // namespace wendle::update
