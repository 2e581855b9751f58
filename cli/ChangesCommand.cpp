/*
 * Implements the "changes" command, which reads the recorded updates from the database and prints
 * one of three things. With --list it prints the update history as TSV, one line per update. With
 * --since it prints the changes of the updates made on or after a date, as TSV or with --report as
 * a report. Otherwise it prints the last completed update's changes, as a TSV table or a report.
 * Options are checked before the database is opened, so bad combinations fail without touching it.
 * An empty history is reported on the error stream with exit status 0.
 */
#include "Commands.h"
#include "Tsv.h"
#include "database/PatchDatabase.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "update/ChangeHistory.h"
#include "update/ChangeReport.h"
#include "update/ChangeSet.h"

using wendle::database::Statement;
using wendle::database::updateHistoryFields;
namespace table = wendle::database::table;

namespace wendle::cli {
namespace {

// The recorded updates, one TSV line each.
void writeUpdates(std::ostream& out, const std::vector<update::RecordedUpdate>& updates) {
    // The header is updateHistoryFields with its second field dropped, so that its columns match
    // the values written below: number, new date, update time, then the counts.
    QStringList fields = updateHistoryFields();
    fields.removeAt(1);  // the previous date is the document date of the line before
    write(out, tsvLine(fields));
    for (const update::RecordedUpdate& u : updates) {
        QStringList line{QString::number(u.number), u.counts.newDate, update::storedTime(u.time)};
        // One column per entry of byKind, in stored order; the header's remaining fields must
        // match that count for the TSV to line up.
        for (const int n : u.counts.byKind) {
            line << QString::number(n);
        }
        write(out, tsvLine(line));
    }
}

class ChangesCommand : public Command {
public:
    QString name() const override { return QStringLiteral("changes"); }
    QString usage() const override {
        return QStringLiteral("changes [--report] [--list | --since DATE]");
    }
    QString summary() const override {
        return QStringLiteral(
            "print what the last completed update changed in FULL OUT, or "
            "what the recorded updates changed");
    }
    std::vector<Option> options() const override {
        return {{QStringLiteral("--report"), QString(),
                 QStringLiteral("print the window's change report instead of TSV")},
                {QStringLiteral("--list"), QString(),
                 QStringLiteral("one line per recorded update: number, document date, update "
                                "time and the five counts")},
                {QStringLiteral("--since"), QStringLiteral("DATE"),
                 QStringLiteral("every change of the updates made on or after DATE (yyyy-mm-dd, "
                                "or an ISO 8601 time), with its update's dates"),
                 ValueKind::Text}};
    }
    int execute(Args& args, Context& context) override {
        const bool report = args.flag(QStringLiteral("--report"));
        const bool list = args.flag(QStringLiteral("--list"));
        // Read as a flag so that an explicit but unparsable --since can be told apart from an
        // absent one below.
        const bool sinceGiven = args.flag(QStringLiteral("--since"));
        if (!args.operands().isEmpty()) {
            throw CliError(QStringLiteral("changes takes no operands"));
        }
        // --list prints the whole history and has no report form, so pairing it with either option
        // is refused rather than silently ignoring them.
        if (list && (sinceGiven || report)) {
            throw CliError(QStringLiteral("changes --list takes neither --since nor --report"));
        }
        const QString sinceText = args.value(QStringLiteral("--since"));
        // Parsed even when --since is absent, but its validity only matters, and is only checked,
        // when sinceGiven.
        const QDateTime since = update::sinceFromText(sinceText);
        if (sinceGiven && !since.isValid()) {
            throw CliError(QStringLiteral("--since wants a date as yyyy-mm-dd (or an ISO 8601 "
                                          "time such as 2026-12-01T08:00), not '%1'")
                               .arg(sinceText));
        }
        auto db = context.openDatabase();
        const std::vector<update::RecordedUpdate> updates = update::recordedUpdates(db->db());
        // Checked before any mode is chosen, so every mode gives the same message and status 0 on
        // an empty history.
        if (updates.empty()) {
            // Nothing has gone wrong: there is just nothing to show yet.
            write(context.err, QStringLiteral("wendle-cli: no update has been recorded in %1 yet; "
                                              "'wendle-cli import DOCUMENT' makes one\n")
                                   .arg(context.dbPath));
            return 0;
        }
        if (list) {
            writeUpdates(context.out, updates);
            return 0;
        }
        if (sinceGiven) {
            if (report) {
                const std::optional<update::ChangeSet> set =
                    update::changeSetSince(db->db(), since);
                // changeSetSince gives nothing when no recorded update falls on or after the date;
                // the TSV path below makes no such check and prints whatever rows the statement
                // returns.
                if (!set) {
                    // A report would give dates of no update: say so instead.
                    write(context.err, QStringLiteral("wendle-cli: no recorded update was made "
                                                      "on or after %1\n")
                                           .arg(sinceText));
                    return 0;
                }
                write(context.out,
                      update::changeReport(
                          *set,
                          QStringLiteral("What changed in the updates since %1").arg(sinceText)));
                return 0;
            }
            // The unique_ptr keeps the statement alive while writeTsv steps through its rows.
            const std::unique_ptr<Statement> st = update::changesSince(db->db(), since);
            writeTsv(context.out, *st);
            return 0;
        }
        // Without --since the last completed update is loaded; if it cannot be, the user sees the
        // same no-update message as for an empty history.
        const std::optional<update::ChangeSet> changes = update::loadChangeSet(db->db());
        if (!changes) {
            write(context.err, QStringLiteral("wendle-cli: no update has been recorded in %1 yet; "
                                              "'wendle-cli import DOCUMENT' makes one\n")
                                   .arg(context.dbPath));
            return 0;
        }
        if (report) {
            write(context.out, update::changeReport(*changes));
            return 0;
        }
        // The TSV form dumps the LastUpdateChanges table itself; the loaded ChangeSet is used here
        // only to know that an update exists.
        writeTable(context.out, db->db(), table::LastUpdateChanges);
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeChangesCommand() { return std::make_unique<ChangesCommand>(); }

}  // namespace wendle::cli
