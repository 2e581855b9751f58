#pragma once

#include "platform/Error.h"

namespace wendle::database {

// A failure of the storage engine or of the data layer: the number and the description
// that the "ERROR #" box and the handlers' failure paths show.
class DbError : public platform::Error {
public:
    DbError(int code, QString message) : platform::Error(std::move(message), code) {}
};

// A failure inside a transaction after which nothing the transaction wrote stands: the engine
// has rolled it back, or may have and advises rolling back (a disk that fails or is full,
// memory run out, a damaged file), or it cannot go on (a journal that cannot be made, a file
// become read-only, a lock held by another process). Whoever meets one must stop writing at once:
// statements run after it would each be committed on their own, outside the transaction.
class TransactionEnded : public DbError {
public:
    using DbError::DbError;
};

// Data-layer errors that DAO raised and SQLite has no code for.
namespace dberr {
constexpr int NoCurrentRecord = 3021;  // "No current record."
constexpr int ItemNotFound = 3265;     // field name not in the result
constexpr int ReadOnly = 3027;         // write through a read-only source
constexpr int RecordDeleted = 3167;    // the current record was deleted under the recordset
constexpr int InvalidPassword = 3031;  // "Not a valid password."
constexpr int TableNotFound = 3078;    // no such table (or only a view of that name)
constexpr int InvalidName = 3125;      // not a valid table or field name
}  // namespace dberr

}  // namespace wendle::database
