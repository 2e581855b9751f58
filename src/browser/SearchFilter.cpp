#include "browser/SearchFilter.h"

#include <algorithm>

#include "database/JetLike.h"
#include "database/Schema.h"
#include "database/SoftwareLevel.h"
#include "database/Sqlite.h"
#include "database/WildcardTokens.h"

namespace wendle {
namespace {

constexpr std::array<ApplicationItem, 18> kApplications{{
    {"ACD", 'A', "ACD"},
    {"AC15", '1', "AC15"},
    {"KELF", 'E', "KELF"},
    {"Basic Rate", 'B', "Basic Rate"},
    {"Console", 'C', "Console"},
    {"Cordless", 'O', "Cordless"},
    {"DASS", 'D', "DASS"},
    {"WUB", 'U', "WUB"},
    {"DPNSS", 'P', "DPNSS"},
    {"RVQ", 'V', "RVQ"},
    {"K73", '7', "K73"},
    {"OWLA", 'O', "OWLA"},
    {"Pelo", 'P', "Pelo"},
    {"Keysystem", 'K', "Keysystem"},
    {"LCR", 'L', "LCR"},
    {"Q931", '9', "Q931"},
    {"TAPI", 'T', "TAPI"},
    {"Qel", 'Q', "qel"},
}};

constexpr std::array<StatusItem, kStatusCount> kStatuses{{
    {"&Released", "RELEASED", "mnuReleased"},
    {"&Withdrawn", "W/D", "mnuWithdrawn"},
    {"&Stalled", "STALLED", "mnuStalled"},
    {"&Untried", "UNTRIED", "mnuUntried"},
    {"&Limited", "LIMITED", "mnuLimited"},
    {"S&uperceded", "s/c", "mnuSuperceded"},
    {"&Not Issued", "n/i", "mnuNotIssued"},
    {"No&t Released", "n/r", "mnuNotReleased"},
    {"&Obsolete", "OBSOLETE", "mnuObsolete"},
    {"Restr&ctd", "RESTRCTD", "mnuRestrctd"},
}};

const QChar kQuote = QLatin1Char('"');

// "(wlike(?n, [A]) OR wlike(?n, [B]) …)": the value occurs in at least one of the fields.
QString anyField(Query& q, int param, const QStringList& fields) {
    QStringList terms;
    for (const QString& f : fields) {
        terms << QStringLiteral("wlike(?%1, %2)").arg(param).arg(q.field(f));
    }
    return QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

}  // namespace

QString ApplicationItem::menuText() const {
    QString text = QString::fromLatin1(caption);
    const qsizetype at = text.indexOf(QLatin1Char(accessKey), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        text.insert(at, QLatin1Char('&'));
    }
    return text;
}

std::span<const ApplicationItem> applicationItems() { return kApplications; }
std::span<const StatusItem> statusItems() { return kStatuses; }

int applicationIndex(const QString& keyword) {
    for (size_t i = 0; i < kApplications.size(); ++i) {
        if (keyword.compare(QString::fromLatin1(kApplications[i].keyword), Qt::CaseInsensitive) ==
            0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int statusIndex(const QString& keyword) {
    for (size_t i = 0; i < kStatuses.size(); ++i) {
        if (keyword.compare(QString::fromLatin1(kStatuses[i].keyword), Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

SearchFilter::SearchFilter(const BrowserTable& table) : m_table(&table) {}

void SearchFilter::selectLevel(int index) {
    level = index;
    if (index >= 0) {
        const SoftwareLevel& chosen = m_table->levels[static_cast<size_t>(index)];
        levelReference = chosen.reference();
        levelName = chosen.column();
    } else {
        levelName = QStringLiteral("All");
    }
}

void SearchFilter::selectApplication(int index) {
    application = index;
    if (index >= 0) {
        applicationKeyword = applicationCaption =
            QString::fromLatin1(kApplications[static_cast<size_t>(index)].keyword);
    } else {
        applicationKeyword = QStringLiteral("*");
        applicationCaption = QStringLiteral("All");
    }
}

void SearchFilter::toggleStatus(int index) {
    if (!m_table->statusFilters) {
        return;
    }
    if (index < 0) {
        statuses.fill(false);
        statusAll = true;
    } else {
        bool& ticked = statuses[static_cast<size_t>(index)];
        ticked = !ticked;
        if (ticked) {
            statusAll = false;
        } else if (std::find(statuses.begin(), statuses.end(), true) == statuses.end()) {
            statusAll = true;
        }
    }
    updateStatusText();
}

void SearchFilter::setRecommended(bool on) { recommended = on && m_table->statusFilters; }

void SearchFilter::setIncorporated(bool on) {
    if (m_table->statusFilters) {
        incorporated = on;
    }
}

void SearchFilter::setSearchText(const QString& answer) {
    searchString = answer.isEmpty() ? QString() : replaceSearchToken(answer);
}

void SearchFilter::reset() {
    searchString.clear();
    levelReference = QStringLiteral("All");
    levelName = QStringLiteral("All");
    applicationKeyword = QStringLiteral("*");
    applicationCaption = QStringLiteral("All");
    level = -1;
    application = -1;
    statuses.fill(false);
    statusAll = true;
    recommended = false;
    updateStatusText();
}

bool SearchFilter::isDefault() const {
    return (searchString.isEmpty() || searchString == QStringLiteral(" ")) &&
           levelReference == QStringLiteral("All") && applicationCaption == QStringLiteral("All") &&
           statusText == QStringLiteral("All");
}

void SearchFilter::updateStatusText() {
    if (statusAll) {
        statusText = QStringLiteral("All");
        return;
    }
    QStringList keywords;
    for (int i = 0; i < kStatusCount; ++i) {
        if (statuses[i]) {
            keywords << QString::fromLatin1(kStatuses[i].keyword);
        }
    }
    statusText = keywords.join(QStringLiteral(", "));
}

QString SearchFilter::searchParameterText() const {
    QString text = QStringLiteral("Search Parameters : Software = ") + kQuote + levelName + kQuote +
                   QStringLiteral(" Application = ") + kQuote + applicationCaption + kQuote +
                   QStringLiteral("\r\nStatus = ") + kQuote + statusText + kQuote;
    if (!searchString.isEmpty()) {
        text += QStringLiteral("\r\nSearch String = ") + kQuote + searchString + kQuote;
    } else {
        text += QLatin1Char(' ');
    }
    if (recommended) {
        text += QStringLiteral(" and Recommended Patches Only");
    }
    return text;
}

QString SearchFilter::resetFailureText() const {
    return QStringLiteral("Search Parameters : Software = ") + kQuote + levelReference + kQuote +
           QStringLiteral(" & ") + kQuote + applicationKeyword + kQuote;
}

Query SearchFilter::searchQuery() const {
    const bool statusFilters = m_table->statusFilters;
    Query q;
    q.table = m_table->table;
    QStringList conditions;
    QStringList textFields{field::PatchNumber, field::Product};
    if (statusFilters) {
        textFields << field::Flags;
    }
    textFields << field::Application << field::Description;
    conditions << anyField(q, 1, textFields);
    q.params << containsPattern(searchString);
    conditions << anyField(q, 2, {field::Product, field::Application, field::Description});
    q.params << containsPattern(applicationKeyword);
    if (statusFilters) {
        conditions << anyField(q, 3, {field::Recommended});
        q.params << containsPattern(recommended ? QStringLiteral("R") : QString());
    }
    if (const SoftwareLevel* chosen = chosenLevel()) {
        const QString column = chosen->column();
        // The old table has no Incorporated option: there an "I" cell never counts.
        if (statusFilters && incorporated) {
            q.params << containsPattern(QStringLiteral("*"));
            conditions << anyField(q, static_cast<int>(q.params.size()), {column});
        } else {
            q.params << containsPattern(QStringLiteral("Y"))
                     << containsPattern(QStringLiteral("L"));
            conditions << QStringLiteral("(wlike(?%1, %3) OR wlike(?%2, %3))")
                              .arg(q.params.size() - 1)
                              .arg(q.params.size())
                              .arg(q.field(column));
        }
    }
    if (statusFilters) {
        // Eleven terms: an unticked item tests for a blank, which no status holds.
        QStringList statusTerms;
        const QString status = q.field(field::Status);
        for (int i = 0; i <= kStatusCount; ++i) {
            const bool ticked = i < kStatusCount ? statuses[i] : statusAll;
            const QString value = !ticked            ? QStringLiteral(" ")
                                  : i < kStatusCount ? QString::fromLatin1(kStatuses[i].keyword)
                                                     : QStringLiteral("*");
            q.params << containsPattern(value);
            statusTerms << QStringLiteral("wlike(?%1, %2)").arg(q.params.size()).arg(status);
        }
        conditions << QLatin1Char('(') + statusTerms.join(QStringLiteral(" OR ")) +
                          QLatin1Char(')');
    }
    q.where = conditions.join(QStringLiteral(" AND "));
    return q;
}

Query SearchFilter::resetQuery() const {
    Query q;
    q.table = m_table->table;
    q.where = anyField(
        q, 1, {field::PatchNumber, field::Product, field::Application, field::Description});
    q.params << containsPattern(searchString);
    return q;
}

QString searchPrompt() {
    return QStringLiteral(
        "Please click on \"Search Database\" to find Patches or \"Reset\" to reset search "
        "parameters.");
}

QString counterText(int position, int count) {
    return QStringLiteral("Patch %1 of %2 found.").arg(position).arg(count);
}

}  // namespace wendle
