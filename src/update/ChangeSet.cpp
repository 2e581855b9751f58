#include "update/ChangeSet.h"

#include <algorithm>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "database/TableWriter.h"

namespace wendle::update {
namespace {

const QString kDates = QStringLiteral("dates");
const QString kRecommended = QStringLiteral("recommended");
const QString kNotRecommended = QStringLiteral("not recommended");
constexpr char kKeySeparator = '\x1f';  // no patch number or issue holds it

// A stored value as text; the empty text was stored as no value, and reads back as none.
QString valueText(std::string_view utf8) {
    return utf8.empty() ? QString()
                        : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString firstLine(std::string_view utf8) {
    return valueText(utf8.substr(0, utf8.find_first_of("\r\n")));
}

const QString& recommendedText(bool recommended) {
    return recommended ? kRecommended : kNotRecommended;
}

bool isRecommended(std::string_view mark) { return mark == "R"; }

}  // namespace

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
    return {};
}

int ChangeSet::count(ChangeKind kind) const {
    return static_cast<int>(std::count_if(changes.begin(), changes.end(),
                                          [kind](const PatchChange& c) { return c.kind == kind; }));
}

QString ChangeSet::countsText() const {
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
    QString date = summaryDescription.mid(kDated.size());
    const auto end = std::find_if(date.cbegin(), date.cend(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    date.truncate(end - date.cbegin());
    return date.isEmpty() ? QString() : date;
}

ChangeTracker::ChangeTracker(Database& db) : m_db(db) {
    {
        Statement summary(db,
                          "SELECT DESCRIPTION FROM \"FULL OUT\" WHERE \"PATCH NUMBER\" IS NULL "
                          "ORDER BY rowid LIMIT 1");
        if (summary.step()) {
            m_previousDate = documentDateOf(summary.text(0));
        }
    }
    Statement rows(db,
                   "SELECT rowid, \"PATCH NUMBER\", ISSUE, STATUS, RECOMMENDED, Replacement "
                   "FROM \"FULL OUT\" WHERE \"PATCH NUMBER\" IS NOT NULL ORDER BY rowid");
    // Sized for a whole patch table at once: growing a hash table of 25,000 keys step by
    // step costs more than the reading.
    m_old.reserve(kTypicalRows);
    m_first.reserve(kTypicalRows);
    std::string key;
    while (rows.step()) {
        key.assign(rows.utf8(1));
        key += kKeySeparator;
        key += rows.utf8(2);
        const size_t index = m_old.size();
        m_old.push_back({rows.int64(0), std::string(rows.utf8(3)), std::string(rows.utf8(4)),
                         std::string(rows.utf8(5))});
        // A key the table holds twice pairs with the new rows in table order.
        const auto [it, inserted] = m_first.try_emplace(key, Chain{index, index});
        if (!inserted) {
            m_old[it->second.last].nextSameKey = index;
            it->second.last = index;
        }
    }
}

void ChangeTracker::compare(const RowValues& row) {
    const auto number = row.at(fullout::PatchNumber);
    if (!number) {
        return;  // the summary record
    }
    const std::string_view issue = row.at(fullout::Issue).value_or(std::string_view());
    const std::string_view status = row.at(fullout::Status).value_or(std::string_view());
    const std::string_view mark = row.at(fullout::Recommended).value_or(std::string_view());
    const std::string_view replacement = row.at(fullout::Replacement).value_or(std::string_view());
    m_key.assign(*number);
    m_key += kKeySeparator;
    m_key += issue;
    size_t i = kNone;
    if (const auto it = m_first.find(m_key); it != m_first.end()) {
        i = it->second.first;
        while (i != kNone && m_old[i].matched) {
            i = m_old[i].nextSameKey;
        }
    }
    const auto change = [&](ChangeKind kind, QString oldValue, QString newValue) {
        m_changes.push_back({kind, valueText(*number), valueText(issue),
                             valueText(row.at(fullout::Class).value_or(std::string_view())),
                             std::move(oldValue), std::move(newValue),
                             firstLine(row.at(fullout::Description).value_or(std::string_view())),
                             valueText(mark)});
    };
    if (i == kNone) {
        change(ChangeKind::New, QString(), valueText(status));
        return;
    }
    OldRow& old = m_old[i];
    old.matched = true;
    if (status != old.status) {
        change(ChangeKind::Status, valueText(old.status), valueText(status));
    }
    if (isRecommended(mark) != isRecommended(old.recommended)) {
        change(ChangeKind::Recommended, recommendedText(isRecommended(old.recommended)),
               recommendedText(isRecommended(mark)));
    }
    if (replacement != old.replacement) {
        change(ChangeKind::Replacement, valueText(old.replacement), valueText(replacement));
    }
}

ChangeSet ChangeTracker::finish(const QString& newDate) {
    ChangeSet result{m_previousDate, newDate, std::move(m_changes)};
    Statement removed(m_db,
                      "SELECT \"PATCH NUMBER\", ISSUE, CLASS, DESCRIPTION FROM \"FULL OUT\" "
                      "WHERE rowid = ?1");
    for (const OldRow& old : m_old) {
        if (old.matched) {
            continue;
        }
        removed.reset();
        removed.bind(1, old.rowid);
        if (!removed.step()) {
            continue;
        }
        result.changes.push_back({ChangeKind::Removed, valueText(removed.utf8(0)),
                                  valueText(removed.utf8(1)), valueText(removed.utf8(2)),
                                  valueText(old.status), QString(), firstLine(removed.utf8(3)),
                                  valueText(old.recommended)});
    }
    m_changes.clear();
    return result;
}

void storeChangeSet(Database& db, const ChangeSet& set) {
    const QStringList fields = lastUpdateChangesFields();
    QStringList columns;
    for (const QString& f : fields) {
        columns << quoteIdentifier(f) + QStringLiteral(" TEXT");
    }
    const QString table = quoteIdentifier(table::LastUpdateChanges);
    db.exec((QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (") +
             columns.join(QStringLiteral(", ")) + QLatin1Char(')'))
                .toUtf8()
                .constData());
    db.exec((QStringLiteral("DELETE FROM ") + table).toUtf8().constData());
    TableWriter writer(db, table::LastUpdateChanges, fields);
    writer.write(QStringList{kDates, {}, {}, {}, set.previousDate, set.newDate, {}, {}});
    for (const PatchChange& c : set.changes) {
        writer.write(QStringList{kindName(c.kind), c.patchNumber, c.issue, c.patchClass, c.oldValue,
                                 c.newValue, c.descriptionLine, c.recommended});
    }
}

std::optional<ChangeSet> loadChangeSet(Database& db) {
    {
        Statement exists(db,
                         "SELECT 1 FROM sqlite_master WHERE type='table' AND name=?1 COLLATE "
                         "NOCASE");
        exists.bind(1, table::LastUpdateChanges);
        if (!exists.step()) {
            return std::nullopt;
        }
    }
    Statement rows(db,
                   "SELECT KIND, \"PATCH NUMBER\", ISSUE, CLASS, \"OLD VALUE\", \"NEW VALUE\", "
                   "DESCRIPTION, RECOMMENDED FROM \"LAST UPDATE CHANGES\" ORDER BY rowid");
    std::optional<ChangeSet> set;
    while (rows.step()) {
        const QString kind = rows.text(0);
        if (kind == kDates) {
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
