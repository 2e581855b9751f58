/*
 * Defines the create and dump commands. create builds the database at the context's path,
 * optionally with demo data. With --force on an existing file it refuses when another process uses
 * the file, builds a side file at path.new, and renames it over the old one. dump prints one table
 * as TSV through writeTable, FULL OUT by default, after checking that the table exists.
 */
#include <QFile>
#include <QFileInfo>
#include <ostream>

#include "Commands.h"
#include "DemoDatabase.h"
#include "Tsv.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Settings.h"
#include "database/Sqlite.h"

namespace wendle::cli {
namespace {

class CreateCommand : public Command {
public:
    QString name() const override { return QStringLiteral("create"); }
    QString usage() const override {
        return QStringLiteral("create [--sample] [--force | --if-missing]");
    }
    int execute(Args& args, Context& context) override {
        const bool sample = args.flag(QStringLiteral("--sample"));
        const bool force = args.flag(QStringLiteral("--force"));
        const bool ifMissing = args.flag(QStringLiteral("--if-missing"));
        if (!args.operands().isEmpty()) {
            throw CliError(QStringLiteral("create takes no operands"));
        }
        // --if-missing is tested first, so giving it together with --force on an existing file
        // succeeds without replacing anything.
        if (ifMissing && QFileInfo::exists(context.dbPath)) {
            return 0;  // first-start set-up: an existing database is left alone
        }
        if (QFileInfo::exists(context.dbPath)) {
            if (!force) {
                throw CliError(context.dbPath +
                               QStringLiteral(" already exists; use --force to replace it"));
            }
            if (PatchDatabase::inUseByAnotherProcess(context.dbPath)) {
                throw CliError(context.dbPath + QStringLiteral(" is in use by another program"));
            }
            // Build the new file beside the old one and swap, so a failure keeps the old.
            const QString fresh = context.dbPath + QStringLiteral(".new");
            // Clears any file already at the side path, so build starts a fresh database there.
            QFile::remove(fresh);
            try {
                build(fresh, sample, context);
            } catch (...) {
                QFile::remove(fresh);
                throw;
            }
            // With POSIX rename the target is replaced in one step, so the path holds either the
            // old or the new database. If the rename fails, the side file is dropped.
            if (::rename(QFile::encodeName(fresh).constData(),
                         QFile::encodeName(context.dbPath).constData()) != 0) {
                QFile::remove(fresh);
                throw CliError(QStringLiteral("cannot replace ") + context.dbPath);
            }
        } else {
            build(context.dbPath, sample, context);
        }
        write(context.out,
              QStringLiteral("created %1%2\n")
                  .arg(context.dbPath, sample ? QStringLiteral(" with demo data") : QString()));
        return 0;
    }

private:
    // db is destroyed when build returns, so the database is closed before execute renames the
    // file.
    static void build(const QString& path, bool sample, Context& context) {
        auto db = PatchDatabase::create(path, context.password);
        if (sample) {
            demo::fillDemoDatabase(*db, demo::DemoSize{}, context.settings.supportPageAddress());
        }
    }
};

class DumpCommand : public Command {
public:
    QString name() const override { return QStringLiteral("dump"); }
    QString usage() const override { return QStringLiteral("dump [TABLE]"); }
    int execute(Args& args, Context& context) override {
        const QStringList operands = args.operands();
        if (operands.size() > 1) {
            throw CliError(QStringLiteral("dump takes at most one table name"));
        }
        // With no operand the table is FULL OUT; dump X on a database without X raises "no table
        // named X".
        const QString tableName = operands.isEmpty() ? table::FullOut : operands.first();
        auto db = context.openDatabase();
        if (!db->hasTable(tableName)) {
            throw CliError(QStringLiteral("no table named ") + tableName);
        }
        writeTable(context.out, db->db(), tableName);
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeCreateCommand() { return std::make_unique<CreateCommand>(); }
std::unique_ptr<Command> makeDumpCommand() { return std::make_unique<DumpCommand>(); }

}  // namespace wendle::cli
