#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace wendle::database {
class Database;
}  // namespace wendle::database

namespace wendle::update {

// When each patch number last changed in a recorded update, read from the history in one
// query, to tell for any number of listings which of their patches changed after them.
class PatchChangeTimes {
public:
    // Throws DbError when the history cannot be read.
    explicit PatchChangeTimes(const database::Database& db);

    // How many of a listing's patches changed after it.
    struct Count {
        int changed = 0;
        // The history starts after the listing (or its oldest update's time is unknown):
        // updates before it may have changed more.
        bool atLeast = false;
        QStringList patches;  // the numbers that changed, in the order given
    };
    // The patch numbers (exact text, each counted once) whose rows changed in an update made
    // at or after since; nothing when no update is recorded.
    std::optional<Count> changedSince(const QStringList& patchNumbers,
                                      const QDateTime& since) const;

private:
    bool m_recorded = false;
    QString m_oldestKnown;             // the oldest update time known, as stored; null when none
    QHash<QString, QString> m_latest;  // patch number -> its latest change's update time
};

}  // namespace wendle::update
