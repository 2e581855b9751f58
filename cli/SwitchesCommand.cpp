// wendle-cli switches: the Switches window's table for a folder of switch listings.
#include <QFileInfo>
#include <ostream>

#include "Commands.h"
#include "Tsv.h"
#include "database/PatchDatabase.h"
#include "database/Settings.h"
#include "platform/FileError.h"
#include "platform/FixedPath.h"
#include "switches/SwitchColumns.h"
#include "switches/SwitchRegister.h"

using wendle::lists::CheckOptions;
using wendle::lists::CheckOutcome;
using wendle::platform::FileError;
namespace fixedpath = wendle::platform::fixedpath;

namespace wendle::cli {
namespace {

// Prints the Switches window's table for a folder of switch listings, or with --report the check
// report of one switch. The folder comes from the operand or, without one, from the settings. It
// exits with 2 when a listing failed, 1 when a switch needs attention and 0 otherwise.
class SwitchesCommand : public Command {
public:
    QString name() const override { return QStringLiteral("switches"); }
    QString usage() const override { return QStringLiteral("switches [FOLDER] [--report NAME]"); }
    QString summary() const override {
        return QStringLiteral("print the Switches window's table for a folder of listings, as TSV");
    }
    std::vector<Option> options() const override {
        return {{QStringLiteral("--report"), QStringLiteral("NAME"),
                 QStringLiteral("print that switch's check report instead of the table"),
                 ValueKind::Text}};
    }
    ValueKind operandKind() const override { return ValueKind::File; }
    int execute(Args& args, Context& context) override {
        const QString reportName = args.value(QStringLiteral("--report"));
        const QStringList operands = args.operands();
        if (operands.size() > 1) {
            throw CliError(QStringLiteral("switches takes one folder at most"));
        }
        QString folder;
        if (operands.isEmpty()) {
            // Without an operand, a problem with the folder setting is reported before the folder
            // is used.
            if (const QString problem = context.settings.switchListingsFolderProblem();
                !problem.isEmpty()) {
                throw CliError(problem);
            }
            folder = context.settings.switchListingsFolder();
        } else {
            folder = operands.first();
        }
        // The flag is present but its value is empty, so a report was asked for without naming a
        // switch.
        if (args.flag(QStringLiteral("--report")) && reportName.isEmpty()) {
            throw CliError(QStringLiteral("--report needs the name of a switch"));
        }

        // Only when the folder came from the settings and is missing: listingsIn is called just to
        // get its FileError message, and a hint on how to name the folder is added to it.
        if (operands.isEmpty() && !QFileInfo::exists(folder)) {
            // Nothing said where the listings are: say how to.
            try {
                switches::listingsIn(folder);
            } catch (const FileError& e) {
                throw CliError(e.message() +
                               QStringLiteral(". Give the folder (wendle-cli switches FOLDER) or "
                                              "set SwitchListingsFolder in the settings."));
            }
        }
        auto db = context.openDatabase();
        switches::SwitchRegister reg(
            db->db(), CheckOptions{context.settings.supportEmail(), fixedpath::Report, nullptr});
        if (!reportName.isEmpty()) {
            const std::vector<switches::SwitchListing> listings = switches::listingsIn(folder);
            // Picks the listing whose switch has the given name among those found in the folder.
            const switches::SwitchListing& listing = reg.listingNamed(listings, reportName);
            const CheckOutcome outcome = reg.report(listing.path);
            // Failed lookups end with an error, as check does, so a partial report is never
            // mistaken for a complete one.
            if (outcome.failures > 0) {
                throw CliError(listing.path +
                               QStringLiteral(": %1 lookups failed: ").arg(outcome.failures) +
                               outcome.failure);
            }
            context.out.write(outcome.report.constData(), outcome.report.size());
            // As its row says: a patch the table does not hold needs attention too.
            return outcome.needsAttention() || outcome.notInTable > 0 ? 1 : 0;
        }

        // The rows are built from every listing in the folder, and rows()'s result is dereferenced
        // here.
        const std::vector<switches::SwitchRow> rows = *reg.rows(switches::listingsIn(folder));
        QString tsv = tsvLine(switches::columnTitles());
        bool failed = false;
        bool attention = false;
        for (const switches::SwitchRow& row : rows) {
            // A row with an error is still written to the table, so the table keeps one row per
            // listing.
            tsv += tsvLine(switches::rowTexts(row));
            if (!row.error.isEmpty()) {
                // The row says it too; a script learns it from the exit status.
                write(context.err, QStringLiteral("wendle-cli: ") + row.error + QLatin1Char('\n'));
                failed = true;
            }
            attention = attention || row.needsAttention();
        }
        write(context.out, tsv);
        // 2 outranks 1: one failed row gives 2 even when other switches need attention.
        return failed ? 2 : attention ? 1 : 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeSwitchesCommand() { return std::make_unique<SwitchesCommand>(); }

}  // namespace wendle::cli
