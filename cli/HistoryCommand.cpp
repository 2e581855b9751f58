/*
 * Implements history, which prints for one patch number the recorded changes from
 * update::patchHistory and then the FULL OUT rows with that number. The two are written as TSV
 * tables separated by a blank line.
 */
#include "Commands.h"
#include "Tsv.h"
#include "database/PatchDatabase.h"
#include "database/Query.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "update/ChangeHistory.h"

using wendle::database::fullOutFields;
using wendle::database::Query;
using wendle::database::Statement;
namespace field = wendle::database::field;
namespace table = wendle::database::table;

namespace wendle::cli {
namespace {

// One patch through the recorded updates: its changes, then the rows FULL OUT holds now.
class HistoryCommand : public Command {
public:
    QString name() const override { return QStringLiteral("history"); }
    QString usage() const override { return QStringLiteral("history PATCH"); }
    QString summary() const override {
        return QStringLiteral(
            "print every recorded change of a patch number, oldest first, "
            "then its current rows, as two TSV tables");
    }
    ValueKind operandKind() const override { return ValueKind::Text; }
    int execute(Args& args, Context& context) override {
        const QStringList operands = args.operands();
        // An empty operand is rejected as well as a wrong count, so history "" fails instead of
        // looking up an empty number.
        if (operands.size() != 1 || operands.front().isEmpty()) {
            throw CliError(QStringLiteral("history takes one patch number"));
        }
        const QString patch = operands.front();
        auto db = context.openDatabase();
        const std::unique_ptr<Statement> changes = update::patchHistory(db->db(), patch);
        writeTsv(context.out, *changes);
        // A blank line between the two tables: no TSV line of either is empty.
        write(context.out, QStringLiteral("\n"));
        Query rows = Query::wholeTable(table::FullOut);
        rows.need(fullOutFields());
        // Restricts the whole-table query, limited to the FULL OUT fields, to rows whose
        // patch-number field equals the operand; history 123 shows only patch 123's current rows.
        rows.where = rows.field(field::PatchNumber) + QStringLiteral(" = ") + rows.param(patch);
        writeTsv(context.out, db->db(), rows);
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeHistoryCommand() { return std::make_unique<HistoryCommand>(); }

}  // namespace wendle::cli
