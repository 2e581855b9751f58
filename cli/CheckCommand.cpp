// wendle-cli check: the switch listing check, from the same core code the window uses.
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include "CommandOutput.h"
#include "Commands.h"
#include "Tsv.h"
#include "browser/BrowserTable.h"
#include "database/DataSource.h"
#include "database/DbError.h"
#include "database/PatchDatabase.h"
#include "database/Settings.h"
#include "database/SoftwareLevel.h"
#include "lists/DataSourceResult.h"
#include "lists/ListFiles.h"
#include "lists/PatchListCheck.h"
#include "lists/TableLookup.h"
#include "platform/FixedPath.h"
#include "platform/InputFile.h"
#include "platform/OutputFile.h"
#include "platform/ProtectedInputs.h"
#include "platform/TextFile.h"

using wendle::browser::BrowserTable;
using wendle::browser::currentTable;
using wendle::lists::CheckOptions;
using wendle::lists::CheckOutcome;
using wendle::lists::feedListing;
using wendle::lists::listingBeingChecked;
using wendle::lists::ListingCheck;
using wendle::lists::PatchLookup;
using wendle::lists::ReportSink;
using wendle::lists::runListingCheck;
using wendle::lists::TableLookup;
using wendle::platform::InputFile;
using wendle::platform::OutputFile;
using wendle::platform::ProtectedInputs;
namespace fixedpath = wendle::platform::fixedpath;

namespace wendle::cli {
namespace {

// Standard input may be a pipe that never ends; no switch listing comes near this.
constexpr qint64 kStandardInputLimit = qint64(1) << 30;

// One listing to check: a file, or standard input for "-". A file is refused here, before
// anything is written, when it cannot be opened or is no regular file.
class ListingInput {
public:
    // A name of "-" leaves m_file empty so that feed reads m_in; any other name opens its
    // InputFile at once, so a listing that cannot be opened fails at construction, before any
    // report output is set up.
    ListingInput(const QString& name, std::istream* in) : m_name(name), m_in(in) {
        if (name == QLatin1String("-")) {
            return;
        }
        m_file.emplace(name);  // its errors name the listing
    }
    const QString& name() const { return m_name; }

    // The whole listing to the check, a piece at a time; failures name the listing.
    void feed(ListingCheck& check) {
        // A named file is handed whole to feedListing; only standard input goes through the
        // chunked loop below.
        if (m_file) {
            feedListing(*m_file, check);
            return;
        }
        // Standard input is read in 64 KiB chunks (1 << 16 bytes).
        std::vector<char> buffer(size_t(1) << 16);
        qint64 total = 0;
        // Once the check has aborted, the loop stops and the rest of the input is left unread.
        while (!check.aborted()) {
            m_in->read(buffer.data(), std::streamsize(buffer.size()));
            // gcount also counts a short final read, so the tail of the input is still fed before
            // the stream state ends the loop.
            const std::streamsize n = m_in->gcount();
            if (n <= 0) {
                break;
            }
            total += n;
            // The total is checked before feeding, so the chunk that crosses the limit never
            // reaches the check; e.g. after 16384 full chunks the total equals 1 << 30 exactly and
            // is still accepted.
            if (total > kStandardInputLimit) {
                throw CliError(
                    QStringLiteral("standard input gave more than 1 GiB, far more "
                                   "than a switch listing; the check stopped there"));
            }
            check.feed(std::string_view(buffer.data(), size_t(n)));
            // A short read sets eof and fail; that chunk has already been fed, so stopping here
            // loses nothing.
            if (!*m_in) {
                break;  // its end
            }
        }
        // Only bad() counts as a read error; eof and fail alone are the normal end of the input.
        if (m_in->bad()) {
            throw CliError(QStringLiteral("cannot read standard input"));
        }
    }

private:
    QString m_name;
    std::istream* m_in;
    // Engaged only for a named file; empty for "-".
    std::optional<InputFile> m_file;
};

class CheckCommand : public Command {
public:
    QString name() const override { return QStringLiteral("check"); }
    QString usage() const override {
        return QStringLiteral("check LISTING... [--output FILE] [--summary] [--level CAPTION]");
    }
    QString summary() const override {
        return QStringLiteral(
            "check switch patch listings against the patch table ('-' reads "
            "standard input)");
    }
    std::vector<Option> options() const override {
        return {
            outputOption(),
            {QStringLiteral("--summary"), QString(),
             QStringLiteral("one TSV line per listing instead of the report")},
            {QStringLiteral("--level"), QStringLiteral("CAPTION"),
             QStringLiteral("also name the recommended released patches of that level it lacks"),
             ValueKind::Level},
        };
    }
    ValueKind operandKind() const override { return ValueKind::File; }
    int execute(Args& args, Context& context) override {
        const QString output = outputFile(args);
        const bool summary = args.flag(QStringLiteral("--summary"));
        const QString levelCaption = args.value(QStringLiteral("--level"));
        const QStringList listings = args.operands();
        if (listings.isEmpty()) {
            throw CliError(QStringLiteral("check needs a listing"));
        }
        // Only the summary form can hold several listings in one output; the full report covers a
        // single listing.
        if (listings.size() > 1 && !summary) {
            throw CliError(QStringLiteral("several listings need --summary"));
        }
        // A second "-" would find standard input already consumed by the first.
        if (listings.count(QStringLiteral("-")) > 1) {
            throw CliError(QStringLiteral("standard input (-) can be read only once"));
        }
        // The report must never take the place of a listing it reports on.
        ProtectedInputs inputs;
        for (const QString& listing : listings) {
            // Standard input has no path that the output could take the place of, so it is not
            // registered.
            if (listing != QLatin1String("-")) {
                inputs.add(listing, listingBeingChecked(listing));
            }
        }
        CheckOptions options;
        if (!levelCaption.isEmpty()) {
            const BrowserTable& current = currentTable();
            // levelIndex is negative for an unknown caption; the error then lists every caption of
            // the current table.
            if (const int index = current.levelIndex(levelCaption); index >= 0) {
                // The option points into the current table's levels rather than holding a copy.
                options.level = &current.levels[static_cast<size_t>(index)];
            } else {
                throw notAChoice(QStringLiteral("software level"), levelCaption,
                                 QStringLiteral("Software Level menu"), levelCaptions(current));
            }
        }
        options.supportEmail = context.settings.supportEmail();
        // The report names the file the window writes, so both give the same bytes.
        options.reportPath = fixedpath::Report;

        auto db = context.openDatabase();
        // One lookup is built and shared by every listing checked in this call.
        TableLookup lookup(db->db(), options.level);
        if (!summary) {
            // The report goes out as the check writes it, so memory does not grow with it.
            ListingInput listing(listings.first(), context.in);
            // Without --output the report bytes go straight to the command's output stream as the
            // check produces them.
            if (output.isEmpty()) {
                const CheckOutcome outcome =
                    check(listing, lookup, options, [&context](std::string_view bytes) {
                        context.out.write(bytes.data(), std::streamsize(bytes.size()));
                    });
                // Exit status 1 marks a listing that needs attention and 0 one that does not; a
                // thrown failure reaches dispatch and gives 2.
                return outcome.needsAttention() ? 1 : 0;
            }
            // Put in place only after a check that did not fail.
            OutputFile report(output);
            // An exception from check, such as failed lookups or a read error, skips commit.
            const CheckOutcome outcome =
                check(listing, lookup, options,
                      [&report](std::string_view bytes) { report.write(bytes); });
            report.commit();
            return outcome.needsAttention() ? 1 : 0;
        }

        QStringList header{QStringLiteral("listing"),   QStringLiteral("patch lines"),
                           QStringLiteral("OK"),        QStringLiteral("update"),
                           QStringLiteral("withdrawn"), QStringLiteral("higher issue")};
        // The extra column appears only with --level, matching the extra field each line gets
        // below.
        if (options.level) {
            header << QStringLiteral("missing recommended");
        }
        QString tsv = tsvLine(header);
        bool failed = false;
        bool attention = false;
        for (const QString& listing : listings) {
            CheckOutcome outcome;
            try {
                // Constructed inside the try, so a listing that cannot be opened is also caught,
                // reported and counted as a failure.
                ListingInput input(listing, context.in);
                // The sink discards the report bytes; the summary keeps only the outcome's counts.
                outcome = check(input, lookup, options, [](std::string_view) {});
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
        // All lines are gathered first and delivered once, after every listing has been tried.
        deliver(context, output, tsv.toUtf8());
        // A failed listing outranks attention: one unreadable listing and one needing attention
        // give 2; attention alone gives 1; otherwise 0.
        return failed ? 2 : attention ? 1 : 0;
    }

private:
    static CheckOutcome check(ListingInput& listing, PatchLookup& lookup,
                              const CheckOptions& options, ReportSink report) {
        // runListingCheck calls the lambda to feed the listing into the check, so read errors from
        // ListingInput surface through this call.
        CheckOutcome outcome =
            runListingCheck(lookup, options, std::move(report),
                            [&listing](ListingCheck& check) { listing.feed(check); });
        // The window passes over failed lookups; a script must not take such a report for
        // a clean one.
        if (outcome.failures > 0) {
            throw CliError(listing.name() +
                           QStringLiteral(": %1 lookups failed: ").arg(outcome.failures) +
                           outcome.failure);
        }
        return outcome;
    }
};

}  // namespace

std::unique_ptr<Command> makeCheckCommand() { return std::make_unique<CheckCommand>(); }

}  // namespace wendle::cli
