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
    m_text.reserve(1 << 20);
    m_old.reserve(1 << 15);
    while (rows.step()) {
        m_key.assign(rows.utf8(1));
        m_key += kKeySeparator;
        m_key += rows.utf8(2);
        m_old.push_back({rows.int64(0), keep(m_key), keep(rows.utf8(3)), keep(rows.utf8(4)),
                         keep(rows.utf8(5)), kNone, false});
    }
    index();
}

ChangeTracker::Text ChangeTracker::keep(std::string_view t) {
    const Text kept{static_cast<uint32_t>(m_text.size()), static_cast<uint32_t>(t.size())};
    m_text.append(t);
    return kept;
}

void ChangeTracker::index() {
    size_t size = 16;
    while (size < 2 * m_old.size()) {
        size *= 2;
    }
    m_slots.assign(size, kNone);
    std::vector<uint32_t> last(m_old.size(), kNone);
    for (uint32_t i = 0; i < m_old.size(); ++i) {
        const std::string_view key = text(m_old[i].key);
        size_t slot = std::hash<std::string_view>()(key) & (size - 1);
        while (m_slots[slot] != kNone && text(m_old[m_slots[slot]].key) != key) {
            slot = (slot + 1) & (size - 1);
        }
        if (m_slots[slot] == kNone) {
            m_slots[slot] = i;
            last[i] = i;
        } else {
            // A key the table holds twice pairs with the new rows in table order.
            const uint32_t first = m_slots[slot];
            m_old[last[first]].nextSameKey = i;
            last[first] = i;
        }
    }
}

uint32_t ChangeTracker::find(std::string_view key) const {
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = std::hash<std::string_view>()(key) & mask; m_slots[slot] != kNone;
         slot = (slot + 1) & mask) {
        if (text(m_old[m_slots[slot]].key) == key) {
            return m_slots[slot];
        }
    }
    return kNone;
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
    uint32_t i = find(m_key);
    while (i != kNone && m_old[i].matched) {
        i = m_old[i].nextSameKey;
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
    if (status != text(old.status)) {
        change(ChangeKind::Status, valueText(text(old.status)), valueText(status));
    }
    if (isRecommended(mark) != isRecommended(text(old.recommended))) {
        change(ChangeKind::Recommended, recommendedText(isRecommended(text(old.recommended))),
               recommendedText(isRecommended(mark)));
    }
    if (replacement != text(old.replacement)) {
        change(ChangeKind::Replacement, valueText(text(old.replacement)), valueText(replacement));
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
                                  valueText(text(old.status)), QString(),
                                  firstLine(removed.utf8(3)), valueText(text(old.recommended))});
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
