#include "update/ChangeSet.h"

#include <algorithm>

#include "database/Schema.h"
#include "database/Sqlite.h"
#include "database/TableWriter.h"

namespace wendle::update {
namespace {

const QString kDates = QStringLiteral("dates");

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

ChangeCounts ChangeSet::counts() const {
    ChangeCounts counts{previousDate, newDate, {}};
    for (const PatchChange& c : changes) {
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
    QString date = summaryDescription.mid(kDated.size());
    const auto end = std::find_if(date.cbegin(), date.cend(), [](QChar c) {
        return c == QLatin1Char('\r') || c == QLatin1Char('\n');
    });
    date.truncate(end - date.cbegin());
    return date.isEmpty() ? QString() : date;
}

ChangeWriter::ChangeWriter(Database& db, const QString& previousDate, const QString& newDate)
    : m_row(std::make_unique<RowValues>()), m_counts{previousDate, newDate, {}} {
    const QStringList fields = lastUpdateChangesFields();
    QStringList columns;
    for (const QString& f : fields) {
        columns << quoteIdentifier(f) + QStringLiteral(" TEXT");
    }
    const QString table = quoteIdentifier(table::LastUpdateChanges);
    db.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QStringLiteral(" (") +
            columns.join(QStringLiteral(", ")) + QLatin1Char(')'));
    db.exec(QStringLiteral("DELETE FROM ") + table);
    m_writer = std::make_unique<TableWriter>(db, table::LastUpdateChanges, fields);
    m_writer->write(QStringList{kDates, {}, {}, {}, previousDate, newDate, {}, {}});
}

ChangeWriter::~ChangeWriter() = default;

void ChangeWriter::write(const ChangeText& c) {
    static const QByteArray kKindNames[] = {
        kindName(ChangeKind::New).toUtf8(), kindName(ChangeKind::Removed).toUtf8(),
        kindName(ChangeKind::Status).toUtf8(), kindName(ChangeKind::Recommended).toUtf8(),
        kindName(ChangeKind::Replacement).toUtf8()};
    const auto kind = static_cast<size_t>(c.kind);
    RowValues& row = *m_row;
    row.clear();
    row.addUtf8(std::string_view(kKindNames[kind].constData(),
                                 static_cast<size_t>(kKindNames[kind].size())));
    for (std::string_view v : {c.patchNumber, c.issue, c.patchClass, c.oldValue, c.newValue,
                               c.descriptionLine, c.recommended}) {
        if (v.empty()) {
            row.addNull();
        } else {
            row.addUtf8(v);
        }
    }
    m_writer->write(row);
    ++m_counts.byKind.at(kind);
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
    // The fields in the order read below.
    Statement rows(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                           .arg(quoteIdentifiers(lastUpdateChangesFields()),
                                quoteIdentifier(table::LastUpdateChanges)));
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
