/*
 * Implements firmware, which prints card firmware rows as TSV. execute picks one query: the
 * whole-table query by default, the query for a Cards-menu entry found by caption with --card, or
 * a text search with --find. The two options exclude each other, and the chosen query then runs on
 * the opened database.
 */
#include "Commands.h"
#include "Tsv.h"
#include "database/PatchDatabase.h"
#include "database/Settings.h"
#include "firmware/FirmwareQueries.h"

using wendle::database::CardEntry;
using wendle::database::Query;
using wendle::firmware::allCardsCaption;
using wendle::firmware::cardIndexOf;
using wendle::firmware::firmwareCardQuery;
using wendle::firmware::firmwareFindQuery;
using wendle::firmware::firmwareTableQuery;

namespace wendle::cli {
namespace {

// The rows the firmware window shows at load, for a Cards menu entry, or for a Find answer.
class FirmwareCommand : public Command {
public:
    QString name() const override { return QStringLiteral("firmware"); }
    QString usage() const override {
        return QStringLiteral("firmware [--card CAPTION | --find TEXT]");
    }
    QString summary() const override {
        return QStringLiteral("print the card firmware rows the firmware window shows, as TSV");
    }
    std::vector<Option> options() const override {
        return {
            {QStringLiteral("--card"), QStringLiteral("CAPTION"),
             QStringLiteral("the rows of an entry of the Cards menu"), ValueKind::Card},
            {QStringLiteral("--find"), QStringLiteral("TEXT"),
             QStringLiteral("the rows that Find gives for TEXT"), ValueKind::Text},
        };
    }
    int execute(Args& args, Context& context) override {
        const QString card = args.value(QStringLiteral("--card"));
        const QString find = args.value(QStringLiteral("--find"));
        if (!args.operands().isEmpty()) {
            throw CliError(QStringLiteral("firmware takes no operands"));
        }
        if (!card.isEmpty() && !find.isEmpty()) {
            throw CliError(QStringLiteral("firmware takes --card or --find, not both"));
        }
        Query q = firmwareTableQuery();
        // Each option is tested with isEmpty, so an empty value counts as not given and falls back
        // to the whole-table query.
        if (!card.isEmpty()) {
            const std::vector<CardEntry> cards = context.settings.firmwareCards();
            // A problem with the configured cards is printed as a warning on standard error, and
            // the command goes on with the cards it got.
            if (const QString problem = context.settings.firmwareCardsProblem();
                !problem.isEmpty()) {
                write(context.err,
                      QStringLiteral("wendle-cli: warning: ") + problem + QLatin1Char('\n'));
            }
            // cardIndexOf maps the caption to a position in cards. With no match, notAChoice lists
            // every caption plus the all-cards entry as the accepted choices.
            const std::optional<int> index = cardIndexOf(cards, card);
            if (!index) {
                QStringList captions;
                for (const CardEntry& c : cards) {
                    captions << c.caption;
                }
                captions << allCardsCaption();
                throw notAChoice(QStringLiteral("card entry"), card, QStringLiteral("Cards menu"),
                                 captions);
            }
            q = firmwareCardQuery(cards, *index);
        } else if (!find.isEmpty()) {
            q = firmwareFindQuery(find);
        }
        // The database is opened only after the arguments and card caption are checked, so a bad
        // caption fails before the open.
        auto db = context.openDatabase();
        writeTsv(context.out, db->db(), q);
        return 0;
    }
};

}  // namespace

std::unique_ptr<Command> makeFirmwareCommand() { return std::make_unique<FirmwareCommand>(); }

}  // namespace wendle::cli
