/*
 * Builds, once from the database, a map from each patch number to the stored time of its latest
 * recorded change, and then answers from memory for any number of listings which of their patches
 * changed at or after a given time. The constructor pairs each update number with its stored time,
 * takes each patch's latest update number from the history, and keeps only the patches whose
 * latest update has a valid time. changedSince then compares those stored time strings with the
 * listing's time, converted by the same storedTime.
 */
#include "update/PatchChangeTimes.h"

#include <QSet>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "update/ChangeHistory.h"

using wendle::database::Database;
using wendle::database::hasTable;
using wendle::database::quoteIdentifier;
using wendle::database::Statement;
namespace field = wendle::database::field;
namespace table = wendle::database::table;

namespace wendle::update {

PatchChangeTimes::PatchChangeTimes(const Database& db) {
    const std::vector<RecordedUpdate> updates = recordedUpdates(db);
    m_recorded = !updates.empty();
    QHash<qint64, QString> times;
    for (const RecordedUpdate& u : updates) {
        if (u.time.isValid()) {
            times.insert(u.number, storedTime(u.time));
            // The first valid time in the order recordedUpdates gives becomes m_oldestKnown.
            if (m_oldestKnown.isNull()) {
                m_oldestKnown = storedTime(u.time);
            }
        }
    }
    if (times.isEmpty()) {
        return;  // no change is known to be after anything
    }
    // Updates are numbered in the order they were made, so a patch's latest update is the one
    // with its highest number. One whose time is not known is older than every known one.
    Statement st(
        db,
        hasTable(db, table::PatchLastChanged)
            ? QStringLiteral("SELECT %1, %2 FROM %3")
                  .arg(quoteIdentifier(field::PatchNumber), quoteIdentifier(field::UpdateNumber),
                       quoteIdentifier(table::PatchLastChanged))
            : QStringLiteral("SELECT %1, max(%2) FROM %3 GROUP BY %1")
                  .arg(quoteIdentifier(field::PatchNumber), quoteIdentifier(field::UpdateNumber),
                       quoteIdentifier(table::ChangeHistory)));
    // Each row is a patch number and its latest update number. A patch whose latest update has no
    // valid time gets no entry, so it is never counted as changed.
    while (st.step()) {
        const auto time = times.constFind(st.int64(1));
        if (time != times.constEnd()) {
            m_latest.insert(st.text(0), *time);
        }
    }
}

std::optional<PatchChangeTimes::Count> PatchChangeTimes::changedSince(
    const QStringList& patchNumbers, const QDateTime& since) const {
    // No recorded update at all gives nullopt rather than a count of zero.
    if (!m_recorded) {
        return std::nullopt;
    }
    const QString from = storedTime(since);
    Count count;
    // The count is a lower bound when no valid time is known, when since is invalid, or when since
    // falls before the oldest known time.
    count.atLeast = m_oldestKnown.isNull() || !since.isValid() || from < m_oldestKnown;
    QSet<QString> seen;
    for (const QString& number : patchNumbers) {
        const auto latest = m_latest.constFind(number);
        // The stored time texts are compared as strings. seen keeps a number listed twice from
        // being counted or listed twice.
        if (latest != m_latest.constEnd() && *latest >= from && !seen.contains(number)) {
            seen.insert(number);
            ++count.changed;
            count.patches << number;
        }
    }
    return count;
}

}  // namespace wendle::update
