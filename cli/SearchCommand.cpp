#include "Commands.h"
#include "Tsv.h"
#include "browser/SearchFilter.h"
#include "database/PatchDatabase.h"
#include "database/SoftwareLevel.h"
#include "database/Sqlite.h"
#include "database/WildcardTokens.h"

namespace wendle::cli {

SearchOptions parseSearchOptions(Args& args) {
    SearchOptions o;
    o.old = args.flag(QStringLiteral("--old"));
    o.reset = args.flag(QStringLiteral("--reset"));
    SearchFilter& f = o.filter;
    const QString text = args.value(QStringLiteral("--text"));
    f.searchString = replaceSearchToken(text);

    const QString level = args.value(QStringLiteral("--level"));
    if (!level.isEmpty() && level.compare(QStringLiteral("All"), Qt::CaseInsensitive) != 0) {
        const auto levels = o.old ? oldLevels() : currentLevels();
        for (size_t i = 0; i < levels.size(); ++i) {
            if (levels[i].captionText() == level) {
                f.level = static_cast<int>(i);
                f.levelReference = levels[i].reference();
                f.levelName = levels[i].column();
            }
        }
        if (f.level < 0) {
            throw CliError(QStringLiteral("no software level ") + level);
        }
    }

    const QString application = args.value(QStringLiteral("--application"));
    if (!application.isEmpty() &&
        application.compare(QStringLiteral("All"), Qt::CaseInsensitive) != 0) {
        const auto apps = applicationItems();
        for (size_t i = 0; i < apps.size(); ++i) {
            if (application.compare(QString::fromLatin1(apps[i].keyword), Qt::CaseInsensitive) ==
                0) {
                f.application = static_cast<int>(i);
                f.applicationKeyword = f.applicationCaption = QString::fromLatin1(apps[i].keyword);
            }
        }
        if (f.application < 0) {
            throw CliError(QStringLiteral("no application ") + application);
        }
    }

    for (const QString& status : args.values(QStringLiteral("--status"))) {
        if (status.compare(QStringLiteral("All"), Qt::CaseInsensitive) == 0) {
            continue;
        }
        const auto items = statusItems();
        bool found = false;
        for (size_t i = 0; i < items.size(); ++i) {
            if (status.compare(QString::fromLatin1(items[i].keyword), Qt::CaseInsensitive) == 0) {
                f.statuses[i] = true;
                f.statusAll = false;
                found = true;
            }
        }
        if (!found) {
            throw CliError(QStringLiteral("no status ") + status);
        }
    }
    f.statusText = f.computeStatusText();
    f.recommended = args.flag(QStringLiteral("--recommended"));
    f.incorporated = !args.flag(QStringLiteral("--exclude-incorporated"));
    return o;
}

Query SearchOptions::query() const {
    if (reset) {
        return old ? SearchFilter::oldResetQuery(filter.searchString)
                   : SearchFilter::resetQuery(filter.searchString);
    }
    return old ? filter.oldSearchQuery() : filter.searchQuery();
}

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
        const Query q = options.query();
        Statement st(db->db(), q.selectSql(QStringLiteral("*")));
        q.bindTo(st);
        writeTsv(context.out, st);
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeSearchCommand() { return std::make_unique<SearchCommand>(); }

}  // namespace wendle::cli
