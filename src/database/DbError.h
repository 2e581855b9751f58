#pragma once

#include "platform/Error.h"

namespace wendle {

// A failure of the storage engine or of the data layer: the number and the description
// that the "ERROR #" box and the handlers' failure paths show.
class DbError : public Error {
public:
    DbError(int code, QString message) : Error(std::move(message), code) {}
};

// Data-layer errors that DAO raised and SQLite has no code for.
namespace dberr {
constexpr int NoCurrentRecord = 3021;  // "No current record."
constexpr int ItemNotFound = 3265;     // field name not in the result
constexpr int ReadOnly = 3027;         // write through a read-only source
}  // namespace dberr

}  // namespace wendle
