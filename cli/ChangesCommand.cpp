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
    QString summary() const override {
        return QStringLiteral("print what the last completed update changed in FULL OUT");
    }
    std::vector<Option> options() const override {
        return {{QStringLiteral("--report"), QString(),
                 QStringLiteral("print the window's change report instead of TSV")}};
    }
    int execute(Args& args, Context& context) override {
        const bool report = args.flag(QStringLiteral("--report"));
        if (!args.operands().isEmpty()) {
            throw CliError(QStringLiteral("changes takes no operands"));
        }
        auto db = context.openDatabase();
        const std::optional<update::ChangeSet> changes = update::loadChangeSet(db->db());
        if (!changes) {
            // Nothing has gone wrong: there is just nothing to show yet.
            write(context.err, QStringLiteral("wendle-cli: no update has been recorded in %1 yet; "
                                              "'wendle-cli import DOCUMENT' makes one\n")
                                   .arg(context.dbPath));
            return 0;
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
