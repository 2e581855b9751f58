#include "Commands.h"
#include "Tsv.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "update/ChangeReport.h"
#include "update/ChangeSet.h"

namespace wendle::cli {
namespace {

class ChangesCommand : public Command {
public:
    QString name() const override { return QStringLiteral("changes"); }
    QString usage() const override { return QStringLiteral("changes [--report]"); }
    int execute(Args& args, Context& context) override {
        const bool report = args.flag(QStringLiteral("--report"));
        if (!args.operands().isEmpty()) {
            throw CliError(QStringLiteral("changes takes no operands"));
        }
        auto db = context.openDatabase();
        const std::optional<update::ChangeSet> changes = update::loadChangeSet(db->db());
        if (!changes) {
            throw CliError(QStringLiteral("no completed update is recorded in ") + context.dbPath);
        }
        if (report) {
            write(context.out, update::changeReport(*changes));
            return 0;
        }
        writeTable(context.out, db->db(), table::LastUpdateChanges);
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeChangesCommand() { return std::make_unique<ChangesCommand>(); }

}  // namespace wendle::cli
