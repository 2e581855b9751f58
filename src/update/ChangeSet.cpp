/*
 * Maps change kinds to their stored KIND texts, counts a set's changes by kind, pulls the document
 * date out of a summary record's description, and rebuilds the last stored change set from LAST
 * UPDATE CHANGES. Counting indexes byKind by the enum's value, so the kinds' order from New to
 * Replacement is also the array's order.
 */
#include "update/ChangeSet.h"

#include <algorithm>

#include "database/Schema.h"
#include "database/Sqlite.h"

using wendle::database::Database;
using wendle::database::hasTable;
using wendle::database::lastUpdateChangesFields;
using wendle::database::quoteIdentifier;
using wendle::database::quoteIdentifiers;
using wendle::database::Statement;
namespace table = wendle::database::table;

namespace wendle::update {
QString kindName(ChangeKind kind) {
    switch (kind) {
        case ChangeKind::New:
            return QStringLiteral("new");
        case ChangeKind::Removed:
            return QStringLiteral("removed");
        case ChangeKind::Status:
            return QStringLiteral("status");
        case ChangeKind::Recommended:
            return QStringLiteral("recommended");
        case ChangeKind::Replacement:
            return QStringLiteral("replacement");
    }
    // Reached only by a value outside the enum, which gives an empty text.
    return {};
}

ChangeCounts ChangeSet::counts() const {
    ChangeCounts counts{previousDate, newDate, {}};
    for (const PatchChange& c : changes) {
        // at() throws rather than writing past the five counts if a kind lies outside the enum.
        ++counts.byKind.at(static_cast<size_t>(c.kind));
    }
    return counts;
}

QString ChangeCounts::countsText() const {
    return QStringLiteral(
               "%1 new, %2 removed, %3 status changed, %4 recommended changed, "
               "%5 replacement changed")
        .arg(count(ChangeKind::New))
        .arg(count(ChangeKind::Removed))
        .arg(count(ChangeKind::Status))
        .arg(count(ChangeKind::Recommended))
        .arg(count(ChangeKind::Replacement));
}

QString documentDateOf(const QString& summaryDescription) {
    static const QString kDated = QStringLiteral("Data obtained from full.out dated ");
    if (!summaryDescription.startsWith(kDated)) {
        return QString();
    }
    // Example: the prefix followed by 2026-12-01 and a CR LF gives 2026-12-01; the prefix with
    // nothing after it gives the null text.
    QString date = summaryDescription.mid(kDated.size());
    const auto end = std::find_if(date.cbegin(), date.cend(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    date.truncate(end - date.cbegin());
    return date.isEmpty() ? QString() : date;
}

std::optional<ChangeSet> loadChangeSet(const Database& db) {
    if (!hasTable(db, table::LastUpdateChanges)) {
        return std::nullopt;
    }
    // The fields in the order read below.
    Statement rows(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                           .arg(quoteIdentifiers(lastUpdateChangesFields()),
                                quoteIdentifier(table::LastUpdateChanges)));
    // set stays empty until the dates row is read. Change rows before it, or with an unknown KIND,
    // are dropped, a second dates row starts the set over, and no dates row at all gives nothing.
    // The dates row keeps the previous date in OLD VALUE and the new date in NEW VALUE.
    std::optional<ChangeSet> set;
    while (rows.step()) {
        const QString kind = rows.text(0);
        if (kind == kDatesKind) {
            set = ChangeSet{rows.text(4), rows.text(5), {}};
            continue;
        }
        for (ChangeKind k : {ChangeKind::New, ChangeKind::Removed, ChangeKind::Status,
                             ChangeKind::Recommended, ChangeKind::Replacement}) {
            if (set && kind == kindName(k)) {
                set->changes.push_back({k, rows.text(1), rows.text(2), rows.text(3), rows.text(4),
                                        rows.text(5), rows.text(6), rows.text(7)});
            }
        }
    }
    return set;
}

}  // namespace wendle::update
