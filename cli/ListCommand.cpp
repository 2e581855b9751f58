// wendle-cli list: the Save items' files, from the same core code the windows use.
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

#include "CommandOutput.h"
#include "Commands.h"
#include "Tsv.h"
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

using wendle::database::DataSource;
using wendle::lists::collectPatchList;
using wendle::lists::collectStatusList;
using wendle::lists::DataSourceResult;
using wendle::lists::ListCollection;
using wendle::lists::listFileBytes;
using wendle::lists::lpatFileBytes;
using wendle::lists::RepeatRule;
namespace listtext = wendle::lists::listtext;

namespace wendle::cli {

// The accepted --format values; execute checks the given value against this list.
QStringList listFormats() {
    return {QStringLiteral("patches"), QStringLiteral("lpat"), QStringLiteral("status")};
}

namespace {

class ListCommand : public Command {
public:
    QString name() const override { return QStringLiteral("list"); }
    QString usage() const override {
        return QStringLiteral(
            "list --format patches|lpat|status [filter options as for search] [--old] "
            "[--output FILE]");
    }
    QString summary() const override {
        return QStringLiteral("write the file the patch list window's Save item writes");
    }
    std::vector<Option> options() const override {
        // --format comes first, then the filter options shared with search, then --output.
        std::vector<Option> options{
            {QStringLiteral("--format"), QStringLiteral("FORMAT"),
             QStringLiteral("patches (numbers), lpat (LPAT lines) or status (with descriptions)"),
             ValueKind::Format}};
        for (Option& o : filterOptions()) {
            options.push_back(std::move(o));
        }
        options.push_back(outputOption());
        return options;
    }
    int execute(Args& args, Context& context) override {
        const QString format = args.value(QStringLiteral("--format"));
        const QString output = outputFile(args);
        const SearchOptions options = parseSearchOptions(args);
        if (!args.operands().isEmpty()) {
            throw CliError(QStringLiteral("list takes no operands"));
        }
        if (!listFormats().contains(format)) {
            throw CliError(QStringLiteral("list needs --format patches, lpat or status"));
        }
        if (options.old && format == QLatin1String("status")) {
            throw CliError(QStringLiteral("the old patch list has no status format"));
        }
        auto db = context.openDatabase();
        DataSource source(db->db(), QStringLiteral("Data1"));
        // The result is made before the query is run so that it can say which fields the chosen
        // format reads; status asks for a different set, and needFields has to come before refresh
        // fetches the rows.
        DataSourceResult result(source, {});
        source.needFields(result.fieldsRead(format == QLatin1String("status")));
        source.setRecordSource(options.query());
        source.refresh();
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
        // The note goes to standard error with the program's prefix, so the file's bytes stay
        // unchanged and the exit status stays 0.
        if (collected.limitReached()) {
            write(context.err,
                  QStringLiteral("wendle-cli: ") + listtext::LimitNote + QLatin1Char('\n'));
        }
        // Writes the bytes to the --output file or to standard output.
        deliver(context, output, bytes);
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeListCommand() { return std::make_unique<ListCommand>(); }

}  // namespace wendle::cli
