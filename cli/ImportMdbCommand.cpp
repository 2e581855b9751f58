/*
 * Registers the import-mdb command, which copies tables from a Jet database file into the opened
 * patch database and then prints each copied table with its row count. execute turns the --tables
 * values into a list of names and requires exactly one file operand. It opens the source file
 * before the database, then runs importMdb, passing a progress callback only when the error stream
 * is a terminal. An MdbImportError is rethrown as a CliError once the progress line has been
 * ended.
 */
#include <ostream>

#include "Commands.h"
#include "database/MdbImport.h"
#include "database/PatchDatabase.h"

using wendle::database::importMdb;
using wendle::database::MdbImportError;
using wendle::database::MdbImportResult;
using wendle::database::MdbProgress;
using wendle::database::MdbSource;

namespace wendle::cli {
namespace {

class ImportMdbCommand : public Command {
public:
    QString name() const override { return QStringLiteral("import-mdb"); }
    QString usage() const override { return QStringLiteral("import-mdb FILE [--tables NAMES]"); }
    QString summary() const override {
        return QStringLiteral("copy the tables of an existing Jet (.mdb) database");
    }
    std::vector<Option> options() const override {
        // The last field is set only for options whose help says they may be repeated, as
        // --status's is; every --tables value is read below.
        return {{QStringLiteral("--tables"), QStringLiteral("NAMES"),
                 QStringLiteral("copy only these tables (comma-separated; may be repeated)"),
                 ValueKind::Table, true}};
    }
    ValueKind operandKind() const override { return ValueKind::JetFile; }
    int execute(Args& args, Context& context) override {
        // NAMES is comma-separated; table names may hold blanks but never begin or end with
        // one, so blanks around the commas are dropped.
        QStringList tables;
        const QStringList lists = args.values(QStringLiteral("--tables"));
        for (const QString& list : lists) {
            for (const QString& name : list.split(QLatin1Char(','))) {
                // Each comma-separated piece is trimmed and empty pieces are dropped, so "--tables
                // 'A, B ,,C'" gives A, B and C.
                if (!name.trimmed().isEmpty()) {
                    tables << name.trimmed();
                }
            }
        }
        // Only values made of commas and blanks get here, such as "--tables ' , '"; without
        // --tables the list stays empty and is passed on as it is.
        if (!lists.isEmpty() && tables.isEmpty()) {
            throw CliError(QStringLiteral("--tables needs at least one table name"));
        }
        const QStringList operands = args.operands();
        if (operands.size() != 1) {
            throw CliError(QStringLiteral("import-mdb takes one Jet database file"));
        }

        // The reader reads the file while the database opens; a file that is missing is
        // named before a database that fails.
        MdbSource source(operands.first());
        auto db = context.openDatabase();
        // Each update starts with a carriage return, so it overwrites the same terminal line
        // instead of adding a line per step.
        const auto progress = [&context](const MdbProgress& p) {
            write(context.err,
                  QStringLiteral("\r%1: %2 of %3 rows ")
                      .arg(p.table, QString::number(p.rowsCopied), QString::number(p.rowsTotal)));
            context.err.flush();
            return true;
        };
        MdbImportResult result;
        try {
            // An empty std::function is passed when standard error is not a terminal, so a log
            // never fills with carriage-return progress lines.
            result = importMdb(*db, source, tables,
                               context.errIsTerminal ? std::function(progress)
                                                     : std::function<bool(const MdbProgress&)>());
        } catch (const MdbImportError& e) {
            // Ends the progress line first, so the error message starts on a line of its own.
            if (context.errIsTerminal) {
                context.err << '\n';
            }
            throw CliError(e.message());
        }
        if (context.errIsTerminal) {
            context.err << '\n';
        }
        // One line per copied table on standard output, such as "Patches: 120 rows", kept apart
        // from the progress on standard error.
        for (const auto& [table, rows] : result.tables) {
            write(context.out, QStringLiteral("%1: %2 rows\n").arg(table, QString::number(rows)));
        }
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeImportMdbCommand() { return std::make_unique<ImportMdbCommand>(); }

}  // namespace wendle::cli
