/*
 * Implements dump, which prints one table of the opened database as TSV through writeTable, FULL
 * OUT when no table is named. An unknown name is reported together with every user table in the
 * database, so the caller sees the valid choices.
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

using wendle::database::Statement;
using wendle::platform::quotedPath;
namespace table = wendle::database::table;

namespace wendle::cli {
namespace {

class DumpCommand : public Command {
public:
    QString name() const override { return QStringLiteral("dump"); }
    QString usage() const override { return QStringLiteral("dump [TABLE]"); }
    QString summary() const override {
        return QStringLiteral("print a table as TSV (default FULL OUT)");
    }
    // Lets completion offer the four table names for the operand.
    ValueKind operandKind() const override { return ValueKind::Table; }
    int execute(Args& args, Context& context) override {
        const QStringList operands = args.operands();
        if (operands.size() > 1) {
            throw CliError(QStringLiteral("dump takes at most one table name"));
        }
        const QString tableName = operands.isEmpty() ? table::FullOut : operands.first();
        auto db = context.openDatabase();
        if (!db->hasTable(tableName)) {
            QStringList tables;
            // Reads table names from sqlite_master, leaves out SQLite's own tables whose names
            // start with the 7 characters 'sqlite_', and sorts case-insensitively; tables b and A
            // list as "A, b".
            Statement names(db->db(),
                            "SELECT name FROM sqlite_master WHERE type = 'table' AND "
                            "substr(name, 1, 7) <> 'sqlite_' ORDER BY name COLLATE NOCASE");
            while (names.step()) {
                tables << names.text(0);
            }
            throw CliError(
                QStringLiteral("no table named %1 in '%2' (it has: %3)")
                    .arg(tableName, quotedPath(context.dbPath), tables.join(QStringLiteral(", "))));
        }
        writeTable(context.out, db->db(), tableName);
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeDumpCommand() { return std::make_unique<DumpCommand>(); }

}  // namespace wendle::cli
