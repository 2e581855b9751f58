/*
 * Turns the filter options shared by search and list into a SearchFilter and a Query, and defines
 * the search command that runs that query and prints its rows as TSV. parseSearchOptions reads
 * --old first because it chooses the table, and with it the levels, the filter works on. It then
 * applies text, level, application and statuses in turn. An unknown choice throws notAChoice with
 * the accepted values, which come from the caption and keyword helpers; filterOptions and
 * outputOption describe the options for the commands' help.
 */
#include "Commands.h"
#include "Tsv.h"
#include "browser/SearchFilter.h"
#include "database/PatchDatabase.h"
#include "database/SoftwareLevel.h"

using wendle::browser::applicationIndex;
using wendle::browser::ApplicationItem;
using wendle::browser::applicationItems;
using wendle::browser::BrowserTable;
using wendle::browser::currentTable;
using wendle::browser::oldTable;
using wendle::browser::SearchFilter;
using wendle::browser::statusIndex;
using wendle::browser::StatusItem;
using wendle::browser::statusItems;
using wendle::database::Query;
using wendle::database::SoftwareLevel;

namespace wendle::cli {

SearchOptions parseSearchOptions(Args& args) {
    SearchOptions o;
    o.old = args.flag(QStringLiteral("--old"));
    o.reset = args.flag(QStringLiteral("--reset"));
    // --old has to be read before --level, since the level caption is looked up in this table:
    // with --old, only the old levels are accepted.
    o.filter = SearchFilter(o.old ? oldTable() : currentTable());
    SearchFilter& f = o.filter;
    f.setSearchText(args.value(QStringLiteral("--text")));

    const QString level = args.value(QStringLiteral("--level"));
    // An empty value or "All" in any case leaves the level as the filter starts.
    if (!level.isEmpty() && level.compare(QStringLiteral("All"), Qt::CaseInsensitive) != 0) {
        const int index = f.table().levelIndex(level);
        if (index < 0) {
            throw notAChoice(QStringLiteral("software level"), level,
                             QStringLiteral("Software Level menu"),
                             levelCaptions(f.table()) << QStringLiteral("All"));
        }
        f.selectLevel(index);
    }

    const QString application = args.value(QStringLiteral("--application"));
    if (!application.isEmpty() &&
        application.compare(QStringLiteral("All"), Qt::CaseInsensitive) != 0) {
        const int index = applicationIndex(application);
        if (index < 0) {
            throw notAChoice(QStringLiteral("application"), application,
                             QStringLiteral("Application menu"), applicationKeywords());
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
            throw notAChoice(QStringLiteral("status"), status, QStringLiteral("Status menu"),
                             statusKeywords());
        }
        // toggleStatus flips the status, so it is called only when the status is off; "--status
        // RELEASED --status RELEASED" leaves RELEASED on instead of turning it back off.
        if (!f.statuses()[static_cast<size_t>(index)]) {
            f.toggleStatus(index);
        }
    }
    // Both are always set: without the flags, recommended is off and incorporated patches are
    // included.
    f.setRecommended(recommended);
    f.setIncorporated(!excludeIncorporated);
    return o;
}

// --reset chooses the query for the rows Reset gives; otherwise the query for Search Database is
// used.
Query SearchOptions::query() const { return reset ? filter.resetQuery() : filter.searchQuery(); }

QStringList levelCaptions(const BrowserTable& table) {
    QStringList captions;
    for (const SoftwareLevel& level : table.levels) {
        captions << level.captionText();
    }
    return captions;
}

QStringList applicationKeywords() {
    QStringList keywords;
    for (const ApplicationItem& item : applicationItems()) {
        keywords << QString::fromLatin1(item.keyword);
    }
    // "All" comes last, after the keywords taken from the application items.
    return keywords << QStringLiteral("All");
}

QStringList statusKeywords() {
    QStringList keywords;
    for (const StatusItem& item : statusItems()) {
        keywords << QString::fromLatin1(item.keyword);
    }
    return keywords << QStringLiteral("All");
}

std::vector<Option> filterOptions() {
    return {
        {QStringLiteral("--text"), QStringLiteral("S"),
         QStringLiteral("free text, as typed into Find"), ValueKind::Text},
        {QStringLiteral("--level"), QStringLiteral("CAPTION"),
         QStringLiteral("a software level such as 6.3, or All"), ValueKind::Level},
        {QStringLiteral("--application"), QStringLiteral("KEYWORD"),
         QStringLiteral("an application keyword such as DPNSS, or All"), ValueKind::Application},
        {QStringLiteral("--status"), QStringLiteral("KEYWORD"),
         QStringLiteral("a status keyword such as RELEASED or s/c; repeat for more"),
         ValueKind::Status, true},
        {QStringLiteral("--recommended"), QString(), QStringLiteral("recommended patches only")},
        {QStringLiteral("--exclude-incorporated"), QString(),
         QStringLiteral("leave out incorporated patches")},
        {QStringLiteral("--old"), QString(),
         QStringLiteral("the old patches (OLD FULL OUT), with the old levels")},
        {QStringLiteral("--reset"), QString(),
         QStringLiteral("the rows Reset gives instead of those Search Database gives")},
    };
}

// The help text says that '-' also means standard output.
Option outputOption() {
    return {QStringLiteral("--output"), QStringLiteral("FILE"),
            QStringLiteral("write to FILE instead of standard output ('-': standard output)"),
            ValueKind::File};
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
    QString summary() const override {
        return QStringLiteral("print the rows Search Database gives for a filter, as TSV");
    }
    std::vector<Option> options() const override { return filterOptions(); }
    int execute(Args& args, Context& context) override {
        const SearchOptions options = parseSearchOptions(args);
        if (!args.operands().isEmpty()) {
            throw CliError(QStringLiteral("search takes no operands"));
        }
        auto db = context.openDatabase();
        // Prints a header of field names and then every row the query gives.
        writeTsv(context.out, db->db(), options.query());
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeSearchCommand() { return std::make_unique<SearchCommand>(); }

}  // namespace wendle::cli
