/*
 * Keeps a numbered history of updates in three tables and reads it back. HistoryWriter runs inside
 * an update before LAST UPDATE CHANGES is emptied. It creates UPDATE HISTORY, CHANGE HISTORY and
 * PATCH LAST CHANGED when they are missing. Each record() adds one UPDATE HISTORY row and a copy
 * of the current change rows, moves each changed patch's last update forward and trims updates
 * beyond the number kept. The readers use the history tables when UPDATE HISTORY exists; otherwise
 * they treat the one stored change set as update 1 of unknown time. Update numbers and CHANGE
 * HISTORY rowids both rise with each update, and the range reads rely on that.
 */
#include "update/ChangeHistory.h"

#include <QTimeZone>
#include <limits>

#include "database/Schema.h"
#include "database/Sqlite.h"

using wendle::database::changeHistoryFields;
using wendle::database::ColumnDeclaration;
using wendle::database::createTable;
using wendle::database::Database;
using wendle::database::hasTable;
using wendle::database::lastUpdateChangesFields;
using wendle::database::quoteIdentifier;
using wendle::database::quoteIdentifiers;
using wendle::database::requireTable;
using wendle::database::Statement;
using wendle::database::textColumns;
using wendle::database::updateHistoryFields;
namespace field = wendle::database::field;
namespace table = wendle::database::table;

namespace wendle::update {
namespace {

// Every kind in enum order, the same order byKind counts them in.
constexpr std::array kKinds{ChangeKind::New, ChangeKind::Removed, ChangeKind::Status,
                            ChangeKind::Recommended, ChangeKind::Replacement};

// Reverses kindName by comparing the text with each kind's name in turn.
ChangeKind kindFromName(const QString& name) {
    for (ChangeKind k : kKinds) {
        if (name == kindName(k)) {
            return k;
        }
    }
    return ChangeKind::New;  // only the dates row has another KIND, and it is never read here
}

void createHistory(Database& db) {
    // The update's number and its five counts are numbers; its dates and time are text.
    std::vector<ColumnDeclaration> updates = textColumns(updateHistoryFields());
    // The first field is the update number, so it becomes the table's integer key. The loop from
    // the fifth field on assumes the counts follow the number, two dates and time, which is the
    // order addUpdate binds and updateFrom reads.
    updates.front().type = QStringLiteral("INTEGER PRIMARY KEY");
    for (auto count = updates.begin() + 4; count != updates.end(); ++count) {
        count->type = QStringLiteral("INTEGER");
    }
    createTable(db, table::UpdateHistory, updates);
    // Each change as LAST UPDATE CHANGES holds it, after the number of its update.
    std::vector<ColumnDeclaration> changes = textColumns(changeHistoryFields());
    // CHANGE HISTORY's leading update-number column holds integers, so it compares with UPDATE
    // HISTORY's key in the joins and range deletes; the change fields stay text.
    changes.front().type = QStringLiteral("INTEGER");
    createTable(db, table::ChangeHistory, changes);
    // Dropping the oldest update and reading the newest ones find their rows at once.
    db.exec(QStringLiteral("CREATE INDEX ") +
            quoteIdentifier(table::ChangeHistory + QStringLiteral(" BY UPDATE")) +
            QStringLiteral(" ON ") + quoteIdentifier(table::ChangeHistory) + QLatin1Char('(') +
            quoteIdentifier(field::UpdateNumber) + QLatin1Char(')'));
}

// Parameters 1 to 9 follow updateHistoryFields: number, previous date, new date, stored time, then
// the counts in enum order. The copy below reads LAST UPDATE CHANGES, so this must run before that
// table is emptied.
void addUpdate(Database& db, int number, const ChangeCounts& counts, const QDateTime& when) {
    Statement insert(db, QStringLiteral("INSERT INTO %1 (%2) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, "
                                        "?8, ?9)")
                             .arg(quoteIdentifier(table::UpdateHistory),
                                  quoteIdentifiers(updateHistoryFields())));
    insert.bind(1, int64_t{number});
    insert.bindOptional(2, counts.previousDate);
    insert.bindOptional(3, counts.newDate);
    // An invalid when, as for a seeded update 1, gives the null text from storedTime, which is the
    // history's mark of an unknown time.
    insert.bindOptional(4, storedTime(when));
    for (int k = 0; k < 5; ++k) {
        insert.bind(5 + k, int64_t{counts.byKind.at(size_t(k))});
    }
    insert.step();
    // The set itself, as LAST UPDATE CHANGES holds it, without its dates row.
    Statement copy(
        db, QStringLiteral("INSERT INTO %1 (%2) SELECT ?1, %3 FROM %4 WHERE %5 IS NOT "
                           "?2 ORDER BY rowid")
                .arg(quoteIdentifier(table::ChangeHistory), quoteIdentifiers(changeHistoryFields()),
                     quoteIdentifiers(lastUpdateChangesFields()),
                     quoteIdentifier(table::LastUpdateChanges), quoteIdentifier(field::Kind)));
    // ORDER BY rowid keeps the set's order, so the CHANGE HISTORY rows of one update stay together
    // and come after those of earlier updates; changesSince and changesOf read them back in this
    // order.
    copy.bind(1, int64_t{number});
    copy.bind(2, kDatesKind);
    copy.step();
}

// Made from CHANGE HISTORY: once, when the history starts or a history lacks it.
void createLastChanged(Database& db) {
    // The text key allows one row per patch number, which record's INSERT OR REPLACE relies on.
    // The insert keeps, for each patch, the highest update number it appears in and skips rows
    // without a patch number. Example: a patch changed in updates 3 and 7 gets 7.
    createTable(db, table::PatchLastChanged,
                {{field::PatchNumber, QStringLiteral("TEXT PRIMARY KEY")},
                 {field::UpdateNumber, QStringLiteral("INTEGER")}});
    db.exec(
        QStringLiteral("INSERT INTO %1 (%2, %3) SELECT %2, max(%3) FROM %4 WHERE %2 IS NOT NULL "
                       "GROUP BY %2")
            .arg(quoteIdentifier(table::PatchLastChanged), quoteIdentifier(field::PatchNumber),
                 quoteIdentifier(field::UpdateNumber), quoteIdentifier(table::ChangeHistory)));
}

// Each UPDATE HISTORY field prefixed with alias and a dot, joined by commas, in the
// updateHistoryFields order that updateFrom reads.
QString updateColumns(const QString& alias) {
    QStringList columns;
    for (const QString& f : updateHistoryFields()) {
        columns << alias + QLatin1Char('.') + quoteIdentifier(f);
    }
    return columns.join(QStringLiteral(", "));
}

// Column 0 is the number, 1 and 2 the dates, 3 the stored time and 4 to 8 the counts in enum
// order.
RecordedUpdate updateFrom(const Statement& st) {
    RecordedUpdate u;
    u.number = int(st.int64(0));
    u.counts.previousDate = st.text(1);
    u.counts.newDate = st.text(2);
    u.time = timeFromStored(st.text(3));
    for (int k = 0; k < 5; ++k) {
        u.counts.byKind.at(size_t(k)) = int(st.int64(4 + k));
    }
    return u;
}

// A dated change statement over the history, with a condition on h (UPDATE HISTORY) or c
// (CHANGE HISTORY); or, in a database whose history has not started, over its one change set
// as update 1 of unknown time.
std::unique_ptr<Statement> datedChanges(const Database& db, const QString& historyCondition,
                                        const QString& setCondition) {
    // Both branches select the columns datedChangeFields names, in that order, so datedChange
    // reads either one alike.
    QStringList changeColumns;
    for (const QString& f : lastUpdateChangesFields()) {
        changeColumns << QStringLiteral("c.") + quoteIdentifier(f);
    }
    if (hasTable(db, table::UpdateHistory)) {
        requireTable(db, table::UpdateHistory, updateHistoryFields());
        requireTable(db, table::ChangeHistory, changeHistoryFields());
        // Joins every change with its update's row and keeps CHANGE HISTORY insertion order.
        // historyCondition is spliced in as SQL and may use parameters the caller binds.
        return std::make_unique<Statement>(
            db, QStringLiteral("SELECT h.%1, h.%2, h.%3, h.%4, %5 FROM %7 c JOIN %6 h ON "
                               "h.%1 = c.%1 WHERE %8 ORDER BY c.rowid")
                    .arg(quoteIdentifier(field::UpdateNumber), quoteIdentifier(field::PreviousDate),
                         quoteIdentifier(field::DocumentDate), quoteIdentifier(field::UpdateTime),
                         changeColumns.join(QStringLiteral(", ")),
                         quoteIdentifier(table::UpdateHistory),
                         quoteIdentifier(table::ChangeHistory), historyCondition));
    }
    requireTable(db, table::LastUpdateChanges, lastUpdateChangesFields());
    const QString set = quoteIdentifier(table::LastUpdateChanges);
    const QString kind = quoteIdentifier(field::Kind);
    // The dates row supplies the dates: its OLD VALUE is the previous date and its NEW VALUE the
    // document date, as loadChangeSet reads them. The caller must bind parameter 9 to kDatesKind;
    // with no dates row the join yields no rows. The second arg fills %10, the first placeholder
    // left after nine arguments.
    return std::make_unique<Statement>(
        db, QStringLiteral("SELECT 1 AS %1, d.%2 AS %3, d.%4 AS %5, NULL AS %6, %7 FROM %8 c JOIN "
                           "(SELECT %2, %4 FROM %8 WHERE %9 = ?9 LIMIT 1) d WHERE c.%9 IS NOT ?9 "
                           "AND %10 ORDER BY c.rowid")
                .arg(quoteIdentifier(field::UpdateNumber), quoteIdentifier(field::OldValue),
                     quoteIdentifier(field::PreviousDate), quoteIdentifier(field::NewValue),
                     quoteIdentifier(field::DocumentDate), quoteIdentifier(field::UpdateTime),
                     changeColumns.join(QStringLiteral(", ")), set, kind)
                .arg(setCondition));
}

}  // namespace

// Example: 2026-12-15 00:05:12.750 at UTC+1 becomes 2026-12-14T23:05:12Z, and the milliseconds are
// dropped.
QString storedTime(const QDateTime& time) {
    if (!time.isValid()) {
        return QString();
    }
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

// Empty or null text, or text Qt's ISO parser rejects, gives an invalid time; anything parsed
// comes back in UTC.
QDateTime timeFromStored(const QString& stored) {
    if (stored.isEmpty()) {
        return QDateTime();
    }
    QDateTime t = QDateTime::fromString(stored, Qt::ISODate);
    return t.isValid() ? t.toUTC() : QDateTime();
}

HistoryWriter::HistoryWriter(Database& db, int kept) : m_db(db), m_kept(kept) {
    if (hasTable(db, table::UpdateHistory)) {
        requireTable(db, table::UpdateHistory, updateHistoryFields());
        requireTable(db, table::ChangeHistory, changeHistoryFields());
    } else {
        // The set is read before createHistory so that a set stored before the history existed
        // becomes update 1. addUpdate copies its rows from LAST UPDATE CHANGES, which must still
        // hold them.
        const std::optional<ChangeSet> before = loadChangeSet(db);
        createHistory(db);
        if (before) {
            addUpdate(db, 1, before->counts(), QDateTime());
        }
    }
    // Built after the seeding so it already holds update 1's patches; a history lacking only this
    // table gets it filled from CHANGE HISTORY.
    if (!hasTable(db, table::PatchLastChanged)) {
        createLastChanged(db);
    }
}

void HistoryWriter::record(const ChangeCounts& counts, const QDateTime& when) {
    // max() gives NULL on an empty history, so the first update is numbered 1; otherwise the next
    // number is one past the highest kept, e.g. 121 after 120. The block ends the reading
    // statement before the writes.
    int number = 1;
    {
        Statement last(m_db, QStringLiteral("SELECT max(%1) FROM %2")
                                 .arg(quoteIdentifier(field::UpdateNumber),
                                      quoteIdentifier(table::UpdateHistory)));
        if (last.step() && !last.isNull(0)) {
            number = int(last.int64(0)) + 1;
        }
    }
    addUpdate(m_db, number, counts, when);
    Statement latest(
        m_db, QStringLiteral("INSERT OR REPLACE INTO %1 (%2, %3) SELECT %2, ?1 FROM %4 "
                             "WHERE %5 IS NOT ?2 AND %2 IS NOT NULL")
                  .arg(quoteIdentifier(table::PatchLastChanged),
                       quoteIdentifier(field::PatchNumber), quoteIdentifier(field::UpdateNumber),
                       quoteIdentifier(table::LastUpdateChanges), quoteIdentifier(field::Kind)));
    // Every patch in the set just recorded now has this update as its last change; the dates row
    // and rows without a patch number are left out. INSERT OR REPLACE overwrites an older number
    // on the text key.
    latest.bind(1, int64_t{number});
    latest.bind(2, kDatesKind);
    latest.step();
    // A patch whose last change goes with the oldest updates has no change left to show.
    for (const QString& t : {table::ChangeHistory, table::UpdateHistory, table::PatchLastChanged}) {
        // The same bound applies to all three tables. Example: with 120 kept, recording update 121
        // deletes everything numbered 1 or less, leaving updates 2 to 121.
        Statement drop(m_db, QStringLiteral("DELETE FROM %1 WHERE %2 <= ?1")
                                 .arg(quoteIdentifier(t), quoteIdentifier(field::UpdateNumber)));
        drop.bind(1, int64_t{number - m_kept});
        drop.step();
    }
}

std::vector<RecordedUpdate> recordedUpdates(const Database& db) {
    std::vector<RecordedUpdate> updates;
    if (!hasTable(db, table::UpdateHistory)) {
        if (const std::optional<ChangeSet> set = loadChangeSet(db)) {
            updates.push_back({1, set->counts(), QDateTime()});
        }
        return updates;
    }
    requireTable(db, table::UpdateHistory, updateHistoryFields());
    // Rows come in update-number order, and updateColumns gives the column order that updateFrom's
    // indexes expect.
    Statement st(db,
                 QStringLiteral("SELECT %1 FROM %2 h ORDER BY h.%3")
                     .arg(updateColumns(QStringLiteral("h")), quoteIdentifier(table::UpdateHistory),
                          quoteIdentifier(field::UpdateNumber)));
    while (st.step()) {
        updates.push_back(updateFrom(st));
    }
    return updates;
}

// Matches the SELECT lists of both datedChanges branches, so callers can name the columns
// datedChange reads.
QStringList datedChangeFields() {
    return QStringList{field::UpdateNumber, field::PreviousDate, field::DocumentDate,
                       field::UpdateTime} +
           lastUpdateChangesFields();
}

std::unique_ptr<Statement> changesSince(const Database& db, const QDateTime& since) {
    if (!hasTable(db, table::UpdateHistory)) {
        // The condition 0 is always false, because the one stored set has an unknown time.
        // Parameter 9 must still be bound because the dates join uses it.
        auto st = datedChanges(db, QString(), QStringLiteral("0"));
        st->bind(9, kDatesKind);
        return st;
    }
    // Changes are kept in the order of their updates, so those since a time are the rows from
    // the first of its first update on: read in order from there, not found one by one.
    int64_t first = std::numeric_limits<int64_t>::max();
    {
        // Finds the lowest CHANGE HISTORY rowid of the earliest update made at or after since.
        // When no update qualifies, the subquery is NULL, no row matches, and first stays at the
        // largest int64, above any ordinary rowid.
        Statement start(
            db,
            QStringLiteral("SELECT rowid FROM %1 WHERE %2 >= (SELECT min(%2) FROM "
                           "%3 WHERE %4 >= ?1) ORDER BY %2, rowid LIMIT 1")
                .arg(quoteIdentifier(table::ChangeHistory), quoteIdentifier(field::UpdateNumber),
                     quoteIdentifier(table::UpdateHistory), quoteIdentifier(field::UpdateTime)));
        start.bind(1, storedTime(since));
        if (start.step()) {
            first = start.int64(0);
        }
    }
    // The rowid bound starts the read at the first qualifying update. The time test still drops
    // later updates whose time is NULL or earlier than since. Comparing the time texts works
    // because storedTime texts sort as the times do.
    auto st = datedChanges(
        db, QStringLiteral("c.rowid >= ?2 AND h.%1 >= ?1").arg(quoteIdentifier(field::UpdateTime)),
        QString());
    st->bind(1, storedTime(since));
    st->bind(2, first);
    return st;
}

std::unique_ptr<Statement> patchHistory(const Database& db, const QString& patchNumber) {
    // One condition serves both branches, because each calls the change table c; patch numbers
    // match as exact text.
    const QString condition = QStringLiteral("c.%1 = ?1").arg(quoteIdentifier(field::PatchNumber));
    auto st = datedChanges(db, condition, condition);
    st->bind(1, patchNumber);
    // Only the statement used when there is no history has parameter 9, the dates kind that its
    // join and filter use.
    if (!hasTable(db, table::UpdateHistory)) {
        st->bind(9, kDatesKind);
    }
    return st;
}

// Indexes follow datedChangeFields: 0 to 3 are the update's number, dates and time, and 4 on are
// the change fields in LAST UPDATE CHANGES order from KIND. The counts stay zero.
DatedChange datedChange(const Statement& row) {
    DatedChange d;
    d.update.number = int(row.int64(0));
    d.update.counts.previousDate = row.text(1);
    d.update.counts.newDate = row.text(2);
    d.update.time = timeFromStored(row.text(3));
    d.change.kind = kindFromName(row.text(4));
    d.change.patchNumber = row.text(5);
    d.change.issue = row.text(6);
    d.change.patchClass = row.text(7);
    d.change.oldValue = row.text(8);
    d.change.newValue = row.text(9);
    d.change.descriptionLine = row.text(10);
    d.change.recommended = row.text(11);
    return d;
}

// Looks the number up in recordedUpdates to get its dates. Without history only update 1 exists,
// and its set is reloaded whole from LAST UPDATE CHANGES.
std::optional<ChangeSet> changesOf(const Database& db, int number) {
    for (const RecordedUpdate& u : recordedUpdates(db)) {
        if (u.number != number) {
            continue;
        }
        ChangeSet set{u.counts.previousDate, u.counts.newDate, {}};
        if (!hasTable(db, table::UpdateHistory)) {
            return loadChangeSet(db);
        }
        // CHANGE HISTORY carries the same change field names; they are read in rowid order, the
        // order addUpdate copied them in.
        Statement st(db, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1 ORDER BY rowid")
                             .arg(quoteIdentifiers(lastUpdateChangesFields()),
                                  quoteIdentifier(table::ChangeHistory),
                                  quoteIdentifier(field::UpdateNumber)));
        st.bind(1, int64_t{number});
        while (st.step()) {
            set.changes.push_back({kindFromName(st.text(0)), st.text(1), st.text(2), st.text(3),
                                   st.text(4), st.text(5), st.text(6), st.text(7)});
        }
        return set;
    }
    return std::nullopt;
}

// Takes the previous date of the earliest update timed at or after since and the document date of
// the latest, relying on the ascending order of recordedUpdates. Updates of unknown time never
// qualify. Example: if updates 4 to 6 qualify, the previous date comes from 4 and the new date
// from 6.
std::optional<ChangeSet> changeSetSince(const Database& db, const QDateTime& since) {
    std::unique_ptr<Statement> st = changesSince(db, since);
    std::optional<ChangeSet> set;
    for (const RecordedUpdate& u : recordedUpdates(db)) {
        if (u.time.isValid() && u.time >= since) {
            if (!set) {
                set = ChangeSet{u.counts.previousDate, {}, {}};
            }
            set->newDate = u.counts.newDate;
        }
    }
    // When no update qualifies, nothing is returned and the statement is never stepped.
    if (!set) {
        return set;
    }
    while (st->step()) {
        set->changes.push_back(datedChange(*st).change);
    }
    return set;
}

// Example: 2026-12-01 gives midnight local time on that day. Other text must contain T before ISO
// parsing. 2026-12-01T08:00 without an offset is read as local time; with Z or an offset it is
// read in that zone.
QDateTime sinceFromText(const QString& text) {
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (day.isValid()) {
        return day.startOfDay();
    }
    if (!text.contains(QLatin1Char('T'))) {
        return QDateTime();
    }
    return QDateTime::fromString(text, Qt::ISODate);
}

}  // namespace wendle::update
