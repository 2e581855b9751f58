#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/Error.h"
#include "update/ChangeHistory.h"
#include "update/ChangeSet.h"
#include "update/DocumentScan.h"

namespace wendle::database {
class Database;
class DbError;
class Settings;
}  // namespace wendle::database

namespace wendle::update {

// The run gave up: too many errors, or the old document had no date line. The table was
// left exactly as it was.
class UpdateAborted : public platform::Error {
public:
    explicit UpdateAborted(const QString& message, std::optional<int> code = std::nullopt)
        : platform::Error(message, code) {}
};

// The engine failed the run (a disk that fails or is full, memory run out, a damaged file,
// the table locked, the journal not made): its transaction was rolled back and both tables are
// as they were. The message says so, names the database and says why; reason() is the
// engine's description, code() its number.
class UpdateFailed : public UpdateAborted {
public:
    UpdateFailed(const database::DbError& cause, const QString& database);
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// The document held no patch entry at all (an empty file, the wrong file): a patch document
// always holds patches, so the table is left as it was rather than emptied.
class NoPatchEntries : public UpdateAborted {
public:
    NoPatchEntries()
        : UpdateAborted(
              QStringLiteral("The document holds no patch entries; nothing was imported.")) {}
};

// The guard against runaway input (a wrong file, a device's output): the update reads the
// whole document, but refuses one larger than this, or one with more patch entries than
// this, whole, leaving the table as it was. The largest real document is far below both.
inline constexpr qint64 kMaxDocumentBytes = qint64(1) << 30;
inline constexpr int kMaxEntries = 10'000'000;

// The document is over one of the limits above; nothing was imported.
class DocumentTooLarge : public UpdateAborted {
public:
    static DocumentTooLarge bytes(const QString& path, qint64 limit);
    static DocumentTooLarge entries(int limit);

private:
    using UpdateAborted::UpdateAborted;
};

// A setting the run needs is not usable; the run did not start.
class BadSetting : public UpdateAborted {
public:
    explicit BadSetting(const QString& message) : UpdateAborted(message) {}
};

struct UpdateOptions {
    QDate today = QDate::currentDate();
    QDateTime now = QDateTime::currentDateTimeUtc();  // the update time the history records
    QString supportPageAddress;
    int maxEntries = kMaxEntries;
    // How many updates the history keeps (ChangeHistoryUpdates), kHistoryUpdatesMin to
    // kHistoryUpdatesMax; out of range, the run stops before it starts.
    int historyUpdates = kHistoryUpdatesDefault;
};

// The whole patch document at path, refusing one over kMaxDocumentBytes before reading it.
// Throws FileError (naming the file) or DocumentTooLarge.
QByteArray readPatchDocument(const QString& path);

// The options as the settings give them. Throws BadSetting naming a setting that is not usable.
UpdateOptions updateOptions(const database::Settings& settings);

// How many errors a run passes over before it gives up, in the window and on the command line.
inline constexpr int kErrorsPassedOver = 5;

struct UpdateCallbacks {
    // Every 100 passes, with the pass count.
    std::function<void(int passes)> progress;
    // At the same moments: how many bytes of the document have been read, of how many.
    std::function<void(size_t read, size_t total)> documentRead;
    // An error the run may pass over. Return true to go on without the failed step, false
    // to end the run (the table is then left as it was).
    std::function<bool(const QString& message)> error;
};

struct UpdateOutcome {
    DocumentDate date;
    ScanResult scan;
    int recordsStored = 0;  // entries stored, the summary record not counted
    // How much the update changed in FULL OUT; the changes themselves are in LAST UPDATE
    // CHANGES (loadChangeSet).
    std::optional<ChangeCounts> changes;
};

// Rebuilds FULL OUT from a patch document: the summary record first, then one record per
// entry in document order; stores what changed in LAST UPDATE CHANGES (made when missing) and
// adds it to the history (UPDATE HISTORY, CHANGE HISTORY), dropping the oldest updates beyond
// options.historyUpdates.
// Rows equal to the row already at their place are left as they are. Runs in one
// transaction, so a failure, an abort or a killed process leaves both tables whole. A failed
// step is passed to callbacks.error, unless the engine has ended the transaction with it:
// then the run stops at once. The whole document is read; one with more entries than
// options.maxEntries is refused. Throws UpdateFailed, UpdateAborted, NoPatchEntries or
// DocumentTooLarge.
UpdateOutcome rebuildFullOut(database::Database& db, std::string_view document,
                             const UpdateOptions& options, const UpdateCallbacks& callbacks);

// The same for OLD FULL OUT from an old-levels document, without a change set (of the
// options only the entry limit counts). A document without a date line imports nothing:
// UpdateAborted, table untouched.
UpdateOutcome rebuildOldFullOut(database::Database& db, std::string_view document,
                                const UpdateOptions& options, const UpdateCallbacks& callbacks);

// The message the old platform gave for a line read past the end of a file.
inline const QString kInputPastEnd = QStringLiteral("Input past end of file");

}  // namespace wendle::update
