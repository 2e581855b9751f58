/*
 * Keeps one browser window's menu ticks and derives from them both the texts the window shows and
 * the SQL conditions it runs. The positions in the fixed item arrays are the indexes shared by the
 * menus, the keyword lookups and the tick array. The BrowserTable passed in decides whether the
 * status setters act and which fields and terms the statements hold; only a pointer to it is kept,
 * so it must outlive the filter.
 */
#include "browser/SearchFilter.h"

#include <algorithm>

#include "database/Schema.h"
#include "database/SoftwareLevel.h"
#include "database/Sqlite.h"
#include "database/WildcardTokens.h"

using wendle::database::Query;
using wendle::database::replaceSearchToken;
using wendle::database::SoftwareLevel;
namespace field = wendle::database::field;

namespace wendle::browser {
namespace {

// Positions here are the indexes m_application and applicationIndex use; each keyword equals its
// caption except the last, which is in lower case.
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

// Positions here match m_statuses and the order of the status terms in searchQuery.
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

}  // namespace

QString ApplicationItem::menuText() const {
    QString text = QString::fromLatin1(caption);
    // The first letter matching the access key, in either case, gets the marker: 'O' in "Cordless"
    // gives "C&ordless", '1' in "AC15" gives "AC&15"; a key not found leaves the caption bare.
    const qsizetype at = text.indexOf(QLatin1Char(accessKey), 0, Qt::CaseInsensitive);
    if (at >= 0) {
        text.insert(at, QLatin1Char('&'));
    }
    return text;
}

std::span<const ApplicationItem> applicationItems() { return kApplications; }
std::span<const StatusItem> statusItems() { return kStatuses; }

// A linear scan ignoring case, so "dpnss" finds the DPNSS item at index 8; the first match wins.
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

QString SearchFilter::levelName() const {
    const SoftwareLevel* chosen = chosenLevel();
    return chosen ? chosen->column() : QStringLiteral("All");
}

QString SearchFilter::applicationKeyword() const {
    return m_application < 0
               ? QStringLiteral("*")
               : QString::fromLatin1(kApplications[static_cast<size_t>(m_application)].keyword);
}

QString SearchFilter::applicationCaption() const {
    return m_application < 0 ? QStringLiteral("All") : applicationKeyword();
}

QString SearchFilter::statusText() const {
    if (m_statusAll) {
        return QStringLiteral("All");
    }
    QStringList keywords;
    // Keywords come out in menu order, not tick order: ticking s/c and then RELEASED gives
    // "RELEASED, s/c".
    for (int i = 0; i < kStatusCount; ++i) {
        if (m_statuses[i]) {
            keywords << QString::fromLatin1(kStatuses[i].keyword);
        }
    }
    return keywords.join(QStringLiteral(", "));
}

void SearchFilter::selectLevel(int index) {
    m_level = index;
    // Because -1 leaves m_levelReference as it was, once any level has been picked isDefault stays
    // false until reset.
    if (const SoftwareLevel* chosen = chosenLevel()) {
        m_levelReference = chosen->reference();
    }
}

void SearchFilter::selectApplication(int index) { m_application = index; }

void SearchFilter::toggleStatus(int index) {
    if (!m_table->statusFilters) {
        return;
    }
    // Any negative index means "&All"; any other must be below kStatusCount, since m_statuses is
    // indexed without a check.
    if (index < 0) {
        m_statuses.fill(false);
        m_statusAll = true;
        return;
    }
    bool& ticked = m_statuses[static_cast<size_t>(index)];
    ticked = !ticked;
    if (ticked) {
        m_statusAll = false;
    } else if (std::find(m_statuses.begin(), m_statuses.end(), true) == m_statuses.end()) {
        m_statusAll = true;
    }
}

// Forced off for a table without status filters, so the parameter text never mentions Recommended
// in the old window.
void SearchFilter::setRecommended(bool on) { m_recommended = on && m_table->statusFilters; }

void SearchFilter::setIncorporated(bool on) {
    if (m_table->statusFilters) {
        // Otherwise the value stays as it was, true by default; searchQuery tests statusFilters as
        // well, so it has no effect there.
        m_incorporated = on;
    }
}

void SearchFilter::setSearchText(const QString& answer) {
    m_searchString = answer.isEmpty() ? QString() : replaceSearchToken(answer);
}

void SearchFilter::reset() {
    m_searchString.clear();
    m_levelReference = QStringLiteral("All");
    m_level = -1;
    m_application = -1;
    m_statuses.fill(false);
    m_statusAll = true;
    m_recommended = false;
}

bool SearchFilter::isDefault() const {
    // One blank counts as no search string here, though searchQuery still passes it on and the
    // parameter text still quotes it.
    return (m_searchString.isEmpty() || m_searchString == QStringLiteral(" ")) &&
           m_levelReference == QStringLiteral("All") && m_application < 0 && m_statusAll;
}

QString SearchFilter::searchParameterText() const {
    // With nothing set this gives Software = "All" Application = "All", then on a new line Status
    // = "All" and one blank; a search string adds a third line in place of that blank.
    QString text = QStringLiteral("Search Parameters : Software = ") + kQuote + levelName() +
                   kQuote + QStringLiteral(" Application = ") + kQuote + applicationCaption() +
                   kQuote + QStringLiteral("\r\nStatus = ") + kQuote + statusText() + kQuote;
    if (!m_searchString.isEmpty()) {
        text += QStringLiteral("\r\nSearch String = ") + kQuote + m_searchString + kQuote;
    } else {
        text += QLatin1Char(' ');
    }
    if (m_recommended) {
        text += QStringLiteral(" and Recommended Patches Only");
    }
    return text;
}

QString SearchFilter::resetFailureText() const {
    // Shows the stored level reference rather than the ticked level's name, and the raw keyword,
    // "*" for all applications.
    return QStringLiteral("Search Parameters : Software = ") + kQuote + m_levelReference + kQuote +
           QStringLiteral(" & ") + kQuote + applicationKeyword() + kQuote;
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
    conditions << q.containsInAny(m_searchString, textFields);
    // The application keyword is looked for in three fields, so a patch whose description names
    // DPNSS matches the DPNSS item.
    conditions << q.containsInAny(applicationKeyword(),
                                  {field::Product, field::Application, field::Description});
    if (statusFilters) {
        conditions << q.containsInAny(m_recommended ? QStringLiteral("R") : QString(),
                                      {field::Recommended});
    }
    if (const SoftwareLevel* chosen = chosenLevel()) {
        const QString column = chosen->column();
        // The old table has no Incorporated option: there an "I" cell never counts.
        if (statusFilters && m_incorporated) {
            conditions << q.containsInAny(QStringLiteral("*"), {column});
        } else {
            const QString levelY = q.contains(QStringLiteral("Y"), column);
            conditions << QLatin1Char('(') + levelY + QStringLiteral(" OR ") +
                              q.contains(QStringLiteral("L"), column) + QLatin1Char(')');
        }
    }
    if (statusFilters) {
        // Eleven terms: an unticked item tests for a blank, which no status holds.
        QStringList statusTerms;
        // The loop runs one past the ten items: i == kStatusCount is the "&All" term, tested with
        // "*". With only RELEASED ticked the terms are "RELEASED" followed by ten blanks.
        for (int i = 0; i <= kStatusCount; ++i) {
            const bool ticked = i < kStatusCount ? m_statuses[i] : m_statusAll;
            const QString value = !ticked            ? QStringLiteral(" ")
                                  : i < kStatusCount ? QString::fromLatin1(kStatuses[i].keyword)
                                                     : QStringLiteral("*");
            statusTerms << q.contains(value, field::Status);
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
    // Level, application and status play no part: only the search string, over four fields without
    // Flags, narrows the rows.
    q.where = q.containsInAny(m_searchString, {field::PatchNumber, field::Product,
                                               field::Application, field::Description});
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

}  // namespace wendle::browser
