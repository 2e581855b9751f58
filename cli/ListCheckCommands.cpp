// wendle-cli list and check: the Save items' files and the switch listing check, from the
// same core code the windows use.
#include <ostream>

#include "Commands.h"
#include "Tsv.h"
#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Settings.h"
#include "database/SoftwareLevel.h"
#include "lists/ListFiles.h"
#include "lists/ListedResult.h"
#include "lists/PatchListCheck.h"
#include "lists/TableLookup.h"
#include "platform/FixedPath.h"
#include "platform/TextFile.h"

namespace wendle::cli {
namespace {

// The bytes to FILE, or as they are to standard output.
void deliver(Context& context, const QString& output, const QByteArray& bytes) {
    // An empty FILE means standard output; in both cases the bytes go out unchanged.
    if (output.isEmpty()) {
        context.out.write(bytes.constData(), bytes.size());
    } else {
        writeFileBytes(output, bytes);
    }
}

class ListCommand : public Command {
public:
    QString name() const override { return QStringLiteral("list"); }
    QString usage() const override {
        return QStringLiteral(
            "list --format patches|lpat|status [filter options as for search] [--old] "
            "[--output FILE]");
    }
    int execute(Args& args, Context& context) override {
        const QString format = args.value(QStringLiteral("--format"));
        const QString output = args.value(QStringLiteral("--output"));
        const SearchOptions options = parseSearchOptions(args);
        if (!args.operands().isEmpty()) {
            throw CliError(QStringLiteral("list takes no operands"));
        }
        if (format != QLatin1String("patches") && format != QLatin1String("lpat") &&
            format != QLatin1String("status")) {
            throw CliError(QStringLiteral("list needs --format patches, lpat or status"));
        }
        if (options.old && format == QLatin1String("status")) {
            throw CliError(QStringLiteral("the old patch list has no status format"));
        }
        auto db = context.openDatabase();
        DataSource source(db->db(), QStringLiteral("Data1"));
        // The query is set before refresh, so refresh fetches the rows the filter selects.
        source.setRecordSource(options.query());
        source.refresh();
        DataSourceResult result(source, {});
        // An empty result fails here, as the Save item does, and nothing is written.
        result.moveFirst();
        // The old list keeps rows that repeat the number before them.
        const RepeatRule rule = options.old ? RepeatRule::KeepRepeats : RepeatRule::DropRepeats;
        // Only status collects descriptions; patches and lpat collect the same patch list, and
        // lpat rewrites its bytes afterwards.
        const ListCollection collected = format == QLatin1String("status")
                                             ? collectStatusList(result, rule)
                                             : collectPatchList(result, rule);
        QByteArray bytes = listFileBytes(collected);
        if (format == QLatin1String("lpat")) {
            bytes = lpatFileBytes(bytes);
        }
        // The note goes to standard error, so the file's bytes stay the same as the Save item's,
        // and the exit status stays 0.
        if (collected.limitReached()) {
            write(context.err, listtext::LimitNote + QLatin1Char('\n'));
        }
        deliver(context, output, bytes);
        return 0;
    }
};

// Checks switch listings against the patch database. With one listing it writes that listing's
// report; with --summary it writes one TSV row of counts per listing. It exits with 0 when clean,
// 1 when a patch needs attention and 2 when a listing could not be checked.
class CheckCommand : public Command {
public:
    QString name() const override { return QStringLiteral("check"); }
    QString usage() const override {
        return QStringLiteral("check LISTING... [--output FILE] [--summary] [--level CAPTION]");
    }
    int execute(Args& args, Context& context) override {
        const QString output = args.value(QStringLiteral("--output"));
        const bool summary = args.flag(QStringLiteral("--summary"));
        const QString levelCaption = args.value(QStringLiteral("--level"));
        const QStringList listings = args.operands();
        if (listings.isEmpty()) {
            throw CliError(QStringLiteral("check needs a listing"));
        }
        if (listings.size() > 1 && !summary) {
            throw CliError(QStringLiteral("several listings need --summary"));
        }
        CheckOptions options;
        if (!levelCaption.isEmpty()) {
            // Each level whose caption matches is assigned in turn, so when two levels share a
            // caption the last one is kept.
            for (const SoftwareLevel& level : currentLevels()) {
                if (level.captionText() == levelCaption) {
                    options.level = &level;
                }
            }
            // Reached only when a caption was given and no level matched it.
            if (!options.level) {
                throw CliError(QStringLiteral("no software level ") + levelCaption);
            }
        }
        options.supportEmail = context.settings.supportEmail();
        // The report names the file the window writes, so both give the same bytes.
        options.reportPath = fixedpath::Report;

        auto db = context.openDatabase();
        TableLookup lookup(db->db());
        // A single listing without --summary writes the full report instead of a table.
        if (!summary) {
            const CheckOutcome outcome = check(listings.first(), lookup, options);
            deliver(context, output, outcome.report);
            // Status 1 lets a script tell a report that needs attention from a clean one without
            // reading it.
            return outcome.needsAttention() ? 1 : 0;
        }

        QStringList header{QStringLiteral("listing"),   QStringLiteral("patch lines"),
                           QStringLiteral("OK"),        QStringLiteral("update"),
                           QStringLiteral("withdrawn"), QStringLiteral("higher issue")};
        // The extra column is added to the header only with --level, just as each row adds its
        // count below, so header and rows keep the same number of columns.
        if (options.level) {
            header << QStringLiteral("missing recommended");
        }
        QString tsv = tsvLine(header);
        bool failed = false;
        bool attention = false;
        for (const QString& listing : listings) {
            CheckOutcome outcome;
            try {
                // An exception here, from reading the file or from failed lookups, is caught below
                // so the remaining listings still get their rows.
                outcome = check(listing, lookup, options);
            } catch (const std::exception& e) {
                // One unreadable listing does not hold up the others.
                write(context.err, QStringLiteral("wendle-cli: ") + QString::fromUtf8(e.what()) +
                                       QLatin1Char('\n'));
                failed = true;
                continue;
            }
            attention = attention || outcome.needsAttention();
            QStringList line{listing,
                             QString::number(outcome.patchLines),
                             QString::number(outcome.ok),
                             QString::number(outcome.update),
                             QString::number(outcome.withdrawn),
                             QString::number(outcome.higherIssue)};
            if (options.level) {
                line << QString::number(outcome.missingRecommended);
            }
            tsv += tsvLine(line);
        }
        deliver(context, output, tsv.toUtf8());
        // A failed listing outranks attention: with three listings, one unreadable and one needing
        // attention, the status is 2.
        return failed ? 2 : attention ? 1 : 0;
    }

private:
    static CheckOutcome check(const QString& listing, PatchLookup& lookup,
                              const CheckOptions& options) {
        QByteArray bytes;
        try {
            // A read error becomes a CliError that starts with the listing's path, so several
            // listings can be told apart in the messages.
            bytes = readFileBytes(listing);
        } catch (const FileError& e) {
            throw CliError(listing + QStringLiteral(": ") + e.message());
        }
        // The string_view points into bytes, which lives until checkListing has returned.
        CheckOutcome outcome = checkListing(
            std::string_view(bytes.constData(), size_t(bytes.size())), lookup, options);
        // The window passes over failed lookups; a script must not take such a report for
        // a clean one.
        if (outcome.failures > 0) {
            throw CliError(listing + QStringLiteral(": %1 lookups failed: ").arg(outcome.failures) +
                           outcome.failure);
        }
        return outcome;
    }
};

}  // namespace

std::unique_ptr<Command> makeListCommand() { return std::make_unique<ListCommand>(); }
std::unique_ptr<Command> makeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace wendle::cli
