/*
 * Implements create, which makes a new database at the context's path, empty or filled with
 * generated demo data. execute checks flags and operands and refuses a folder path. It then leaves
 * an existing file alone with --if-missing, refuses it without --force, or replaces it.
 * PatchDatabase::replace or createFilled runs fill on the new database, and failures of the demo
 * engine are rethrown as DbError.
 */
#include <QFileInfo>
#include <ostream>

#include "Commands.h"
#include "Tsv.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "database/Sqlite.h"
#include "demo/DemoDatabase.h"
#include "platform/FileError.h"
#include "update/UpdateRun.h"

using wendle::database::DbError;
using wendle::database::PatchDatabase;

namespace wendle::cli {
namespace {

class CreateCommand : public Command {
public:
    QString name() const override { return QStringLiteral("create"); }
    QString usage() const override {
        return QStringLiteral("create [--sample] [--force | --if-missing]");
    }
    QString summary() const override {
        return QStringLiteral("make a new database with the four tables, empty or with demo data");
    }
    std::vector<Option> options() const override {
        return {
            {QStringLiteral("--sample"), QString(),
             QStringLiteral("fill it with generated demo data")},
            {QStringLiteral("--force"), QString(),
             QStringLiteral("replace a database that is already there")},
            {QStringLiteral("--if-missing"), QString(),
             QStringLiteral("leave a database that is already there alone and succeed")},
        };
    }
    int execute(Args& args, Context& context) override {
        const bool sample = args.flag(QStringLiteral("--sample"));
        const bool force = args.flag(QStringLiteral("--force"));
        const bool ifMissing = args.flag(QStringLiteral("--if-missing"));
        if (!args.operands().isEmpty()) {
            throw CliError(QStringLiteral("create takes no operands"));
        }
        if (force && ifMissing) {
            throw CliError(QStringLiteral("--force and --if-missing contradict each other"));
        }
        // This runs before the existence test, because QFileInfo::exists is true for a folder as
        // well and a folder would otherwise pass as an existing database.
        PatchDatabase::refuseFolder(context.dbPath);
        const bool exists = QFileInfo::exists(context.dbPath);
        // The flags decide the case: an existing file with --if-missing succeeds untouched, one
        // with neither flag is an error, and one with --force is replaced; a missing file is
        // always created.
        if (exists) {
            if (ifMissing) {
                return 0;  // first-start set-up: an existing database is left alone
            }
            if (!force) {
                throw CliError(context.dbPath +
                               QStringLiteral(" already exists; use --force to replace it"));
            }
        }
        // fill runs inside replace or createFilled on the database they hand it. An exception from
        // it leaves execute before the "created" line is written.
        const auto filled = [&](PatchDatabase& db) { fill(db, sample, context); };
        if (exists) {
            PatchDatabase::replace(context.dbPath, context.password, filled);
        } else {
            PatchDatabase::createFilled(context.dbPath, context.password, filled);
        }
        write(context.out,
              QStringLiteral("created %1%2\n")
                  .arg(context.dbPath, sample ? QStringLiteral(" with demo data") : QString()));
        return 0;
    }

private:
    // Without --sample nothing is added, so the database holds only what createFilled or replace
    // made.
    static void fill(PatchDatabase& db, bool sample, const Context& context) {
        if (sample) {
            try {
                demo::fillDemoDatabase(db, demo::DemoSize{}, context.settings.supportPageAddress());
            } catch (const update::UpdateFailed& e) {
                throw DbError(e.code(), e.reason());  // the engine's failure, worded by create
            }
        }
    }
};

}  // namespace

std::unique_ptr<Command> makeCreateCommand() { return std::make_unique<CreateCommand>(); }

}  // namespace wendle::cli
