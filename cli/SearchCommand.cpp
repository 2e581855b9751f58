#include "Commands.h"
#include "Tsv.h"
#include "browser/SearchFilter.h"
#include "database/PatchDatabase.h"

namespace wendle::cli {

SearchOptions parseSearchOptions(Args& args) {
    SearchOptions o;
    o.old = args.flag(QStringLiteral("--old"));
    o.reset = args.flag(QStringLiteral("--reset"));
    o.filter = SearchFilter(o.old ? oldTable() : currentTable());
    SearchFilter& f = o.filter;
    f.setSearchText(args.value(QStringLiteral("--text")));

    const QString level = args.value(QStringLiteral("--level"));
    if (!level.isEmpty() && level.compare(QStringLiteral("All"), Qt::CaseInsensitive) != 0) {
        const int index = f.table().levelIndex(level);
        if (index < 0) {
            throw CliError(QStringLiteral("no software level ") + level);
        }
        f.selectLevel(index);
    }

    const QString application = args.value(QStringLiteral("--application"));
    if (!application.isEmpty() &&
        application.compare(QStringLiteral("All"), Qt::CaseInsensitive) != 0) {
        const int index = applicationIndex(application);
        if (index < 0) {
            throw CliError(QStringLiteral("no application ") + application);
        }
        f.selectApplication(index);
    }

    const QStringList statuses = args.values(QStringLiteral("--status"));
    const bool recommended = args.flag(QStringLiteral("--recommended"));
    const bool excludeIncorporated = args.flag(QStringLiteral("--exclude-incorporated"));
    // The old table has none of these filters; ignoring them would answer another question.
    if (o.old && (!statuses.isEmpty() || recommended || excludeIncorporated)) {
        throw CliError(QStringLiteral(
            "--status, --recommended and --exclude-incorporated do not apply to --old"));
    }
    for (const QString& status : statuses) {
        if (status.compare(QStringLiteral("All"), Qt::CaseInsensitive) == 0) {
            continue;
        }
        const int index = statusIndex(status);
        if (index < 0) {
            throw CliError(QStringLiteral("no status ") + status);
        }
        if (!f.statuses[static_cast<size_t>(index)]) {
            f.toggleStatus(index);
        }
    }
    f.setRecommended(recommended);
    f.setIncorporated(!excludeIncorporated);
    return o;
}

Query SearchOptions::query() const { return reset ? filter.resetQuery() : filter.searchQuery(); }

namespace {

class SearchCommand : public Command {
public:
    QString name() const override { return QStringLiteral("search"); }
    QString usage() const override {
        return QStringLiteral(
            "search [--text S] [--level CAPTION] [--application KEYWORD] [--status KEYWORD]... "
            "[--recommended] [--exclude-incorporated] [--old] [--reset]");
    }
    int execute(Args& args, Context& context) override {
        const SearchOptions options = parseSearchOptions(args);
        if (!args.operands().isEmpty()) {
            throw CliError(QStringLiteral("search takes no operands"));
        }
        auto db = context.openDatabase();
        writeTsv(context.out, db->db(), options.query());
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeSearchCommand() { return std::make_unique<SearchCommand>(); }

}  // namespace wendle::cli
