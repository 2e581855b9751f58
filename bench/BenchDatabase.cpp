/*
 * Builds the shared benchmark data lazily, once per process. It makes the generated document and
 * two encrypted databases in one temporary folder, each with FULL OUT rebuilt from that document.
 */
#include "BenchDatabase.h"

#include <QTemporaryDir>
#include <memory>

#include "database/PatchDatabase.h"
#include "demo/DemoData.h"
#include "update/UpdateRun.h"

using wendle::database::PatchDatabase;

namespace wendle::bench {

const QByteArray& document() {
    static const QByteArray doc = demo::generatePatchDocument(kPatches, 1);
    return doc;
}

namespace {
QTemporaryDir& folder() {
    // As a function-local static, the folder outlives every database made in it.
    static QTemporaryDir dir;
    return dir;
}

std::unique_ptr<PatchDatabase> fill(const QString& name) {
    auto created = PatchDatabase::create(folder().filePath(name), kPassword);
    update::rebuildFullOut(created->db(), bytes(document()), {}, {});
    return created;
}

}  // namespace

PatchDatabase& filledDatabase() {
    static std::unique_ptr<PatchDatabase> db = fill(QStringLiteral("bench.db"));
    return *db;
}

QString closedDatabasePath() {
    // The PatchDatabase that fill returns is destroyed at the end of this statement, so only its
    // path is kept.
    static const QString path = fill(QStringLiteral("closed.db"))->path();
    return path;
}

}  // namespace wendle::bench
