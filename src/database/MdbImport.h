#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/Error.h"

namespace wendle::database {

class PatchDatabase;

// Why a Jet file could not be copied, in words fit for a message box.
class MdbImportError : public platform::Error {
public:
    explicit MdbImportError(QString message) : platform::Error(std::move(message)) {}
};

// How far a copy has got. Rows count over all tables of the copy.
struct MdbProgress {
    QString table;  // the table being copied, as it is named in our database
    int64_t rowsCopied = 0;
    int64_t rowsTotal = 0;  // as the Jet file records them
};

struct MdbImportResult {
    // Each table copied, as named in our database, with its row count; in copy order.
    std::vector<std::pair<QString, int64_t>> tables;
    bool cancelled = false;  // the progress callback said stop; nothing was changed
};

// The tables copied when none are named: FULL OUT, OLD FULL OUT, Loadpatch, UK FIRMWARE.
QStringList defaultMdbTables();

// Copies tables of an existing Jet 3 or Jet 4 database (.mdb) into the patch database,
// replacing tables of the same name; all in one transaction, so the patch database changes
// only when every table has been copied in full. The file is read by wendle-jet-reader in a
// process of its own (JetReaderProcess): libmdb trusts what it reads, and a file that crashes
// or stalls it ends only that process.
//
// tables: names to copy (letter case ignored); every one must exist. Empty: those of the
// four tables of defaultMdbTables() that the file holds; it must hold at least one.
// A copied table keeps the file's fields in their order, each of them TEXT, and its rows in
// the file's order. One of our four tables takes our spelling of its name; any other keeps
// the file's. Values become text as in jet::*Text (JetValue.h); Yes/No fields become "True"
// or "False"; an empty text, like a missing value, becomes NULL.
//
// progress is called as tables start, every few hundred rows and at the end; returning
// false cancels the copy (result.cancelled, database unchanged).
//
// Throws MdbImportError when the file cannot be read, is not a Jet database, is damaged, cut
// short or lacks a table, when the reader stops (a crash, a limit, a stream that is not its
// answer: "'FILE' could not be read as a Jet database: the reader stopped (segmentation
// fault) after 3 tables."), and when the patch database fails ("The import into 'DATABASE'
// did not happen: " and the engine's reason); the patch database is then as it was.
MdbImportResult importMdb(PatchDatabase& database, const QString& file,
                          const QStringList& tables = {},
                          const std::function<bool(const MdbProgress&)>& progress = {});

// A Jet file whose reader has started: made before the patch database is opened, the reading
// of the file overlaps the opening. Throws MdbImportError when the file is missing or not a
// file, or the reader cannot be run. Stops the reader when it goes unused.
class MdbSource {
public:
    explicit MdbSource(const QString& file);
    ~MdbSource();
    MdbSource(const MdbSource&) = delete;
    MdbSource& operator=(const MdbSource&) = delete;

private:
    friend MdbImportResult importMdb(PatchDatabase&, MdbSource&, const QStringList&,
                                     const std::function<bool(const MdbProgress&)>&);
    struct Reader;
    std::unique_ptr<Reader> m_reader;
};

// importMdb above, from a source made beforehand; a source serves one import.
MdbImportResult importMdb(PatchDatabase& database, MdbSource& source, const QStringList& tables,
                          const std::function<bool(const MdbProgress&)>& progress = {});

}  // namespace wendle::database
