#include "switches/SwitchRegister.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

#include "database/DbError.h"
#include "database/Sqlite.h"
#include "lists/TableLookup.h"
#include "platform/FileError.h"
#include "platform/InputFile.h"
#include "update/ChangeSet.h"
#include "update/PatchChangeTimes.h"

namespace wendle::switches {
namespace {

// The patch numbers one listing asks for, on their way to the shared lookup. The check asks
// for them in digits, so they are kept as numbers.
class RecordingLookup : public PatchLookup {
public:
    explicit RecordingLookup(PatchLookup& lookup) : m_lookup(lookup) {}
    std::vector<LookupRow> rows(const QString& patchNumber) override {
        m_asked.push_back(patchNumber.toInt());
        m_texts << patchNumber;
        return m_lookup.rows(patchNumber);
    }
    std::vector<RecommendedRow> recommended(const SoftwareLevel& level) override {
        return m_lookup.recommended(level);
    }
    // Each number once, in order.
    std::vector<int> asked() {
        std::sort(m_asked.begin(), m_asked.end());
        m_asked.erase(std::unique(m_asked.begin(), m_asked.end()), m_asked.end());
        return m_asked;
    }

    // The texts asked for, as the check looks them up.
    const QStringList& texts() const { return m_texts; }

private:
    PatchLookup& m_lookup;
    std::vector<int> m_asked;
    QStringList m_texts;
};

QString csvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) {
        return text;
    }
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString changedSinceText(const SwitchRow& row) {
    if (!row.changedSinceListing) {
        return QString();
    }
    const QString n = QString::number(*row.changedSinceListing);
    return row.changedAtLeast ? QStringLiteral("at least ") + n : n;
}

}  // namespace

std::vector<SwitchListing> listingsIn(const QString& folder) {
    const QString shown = QDir::toNativeSeparators(folder);
    const QFileInfo info(folder);
    if (!info.exists()) {
        throw FileError(
            fileerr::PathNotFound,
            QStringLiteral("The folder of switch listings '%1' does not exist").arg(shown));
    }
    if (!info.isDir()) {
        throw FileError(fileerr::PathFileAccess,
                        QStringLiteral("'%1' is not a folder of switch listings").arg(shown));
    }
    QDir dir(folder);
    if (!info.isReadable() || !info.isExecutable()) {
        throw FileError(fileerr::PermissionDenied,
                        QStringLiteral("The folder of switch listings '%1' cannot be read: "
                                       "Permission denied")
                            .arg(shown));
    }
    // Files only: no subfolders, FIFOs or devices. A link that leads nowhere stays in, so
    // that a listing whose share has gone shows as a switch that cannot be read.
    std::vector<SwitchListing> listings;
    for (const QFileInfo& file :
         dir.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const bool brokenLink = file.isSymLink() && !file.exists();
        if ((file.isFile() || brokenLink) && !file.isHidden()) {
            listings.push_back(
                {file.completeBaseName(), file.filePath(), file.lastModified(), file.size()});
        }
    }
    std::sort(listings.begin(), listings.end(), [](const SwitchListing& a, const SwitchListing& b) {
        return std::pair(a.name, a.path) < std::pair(b.name, b.path);
    });
    return listings;
}

const SwitchListing& listingNamed(const std::vector<SwitchListing>& listings, const QString& name) {
    std::vector<const SwitchListing*> found;
    for (const SwitchListing& l : listings) {
        if (l.name == name) {
            found.push_back(&l);
        }
    }
    if (found.empty()) {
        for (const SwitchListing& l : listings) {
            if (QFileInfo(l.path).fileName() == name) {
                found.push_back(&l);
            }
        }
    }
    if (found.empty()) {
        throw Error(QStringLiteral("no switch listing is named '%1'").arg(name));
    }
    if (found.size() > 1) {
        QStringList files;
        for (const SwitchListing* l : found) {
            files << QFileInfo(l->path).fileName();
        }
        throw Error(QStringLiteral("several listings are named '%1' (%2); give the file name")
                        .arg(name, files.join(QStringLiteral(", "))));
    }
    return *found.front();
}

Attention SwitchRow::attention() const {
    if (withdrawn > 0) {
        return Attention::Withdrawn;
    }
    if (update > 0) {
        return Attention::Update;
    }
    if (higherIssue > 0) {
        return Attention::HigherIssue;
    }
    return error.isEmpty() ? Attention::None : Attention::Unreadable;
}

bool attentionOrder(const SwitchRow& a, const SwitchRow& b) {
    return std::tuple(a.attention(), a.name, a.path) < std::tuple(b.attention(), b.name, b.path);
}

void sortByAttention(std::vector<SwitchRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(), attentionOrder);
}

QStringList columnTitles() {
    return {QStringLiteral("Switch"),
            QStringLiteral("Listing date"),
            QStringLiteral("Patches listed"),
            QStringLiteral("Up to date"),
            QStringLiteral("Update available"),
            QStringLiteral("Withdrawn/superseded/obsolete"),
            QStringLiteral("Higher issue not released"),
            QStringLiteral("Changed by the last update"),
            QStringLiteral("Changed since the listing"),
            QStringLiteral("Attention")};
}

QStringList rowTexts(const SwitchRow& row) {
    const QString date = row.listingDate.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!row.error.isEmpty()) {
        // Counts of a listing read in part would mislead: the row says why instead.
        return {row.name,  date,
                QString(), QString(),
                QString(), QString(),
                QString(), QString(),
                QString(), QStringLiteral("cannot be checked: ") + row.error};
    }
    QStringList needs;
    if (row.withdrawn > 0) {
        needs << QStringLiteral("withdrawn");
    }
    if (row.update > 0) {
        needs << QStringLiteral("update");
    }
    if (row.higherIssue > 0) {
        needs << QStringLiteral("higher issue");
    }
    return {row.name,
            date,
            QString::number(row.patchesListed),
            QString::number(row.upToDate),
            QString::number(row.update),
            QString::number(row.withdrawn),
            QString::number(row.higherIssue),
            row.changedByLastUpdate ? QString::number(*row.changedByLastUpdate) : QString(),
            changedSinceText(row),
            needs.isEmpty() ? QStringLiteral("none") : needs.join(QStringLiteral(", "))};
}

QByteArray csv(const std::vector<SwitchRow>& rows) {
    const auto line = [](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields) {
            quoted << csvField(f);
        }
        return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QString text = line(columnTitles());
    for (const SwitchRow& row : rows) {
        text += line(rowTexts(row));
    }
    return text.toUtf8();
}

SwitchRegister::SwitchRegister(Database& db, const CheckOptions& options)
    : m_options(options),
      m_table(std::make_unique<TableLookup>(db, options.level)),
      m_lookup(std::make_unique<SharedLookup>(*m_table)),
      m_changeTimes(std::make_unique<update::PatchChangeTimes>(db)) {
    if (const std::optional<update::ChangeSet> changes = update::loadChangeSet(db)) {
        // A listing names a patch by its number: "0101" and "101" are one patch. Numbers
        // with other characters are never asked for.
        m_changed.emplace();
        for (const update::PatchChange& c : changes->changes) {
            if (const std::optional<int> n = wholeNumber(c.patchNumber.toLatin1().toStdString())) {
                m_changed->push_back(*n);
            }
        }
        std::sort(m_changed->begin(), m_changed->end());
        m_changed->erase(std::unique(m_changed->begin(), m_changed->end()), m_changed->end());
    }
}

SwitchRegister::~SwitchRegister() = default;

std::optional<SwitchRow> SwitchRegister::row(const SwitchListing& listing) {
    SwitchRow row;
    row.name = listing.name;
    row.path = listing.path;
    row.listingDate = listing.modified;
    RecordingLookup lookup(*m_lookup);
    ListingCheck check(lookup, m_options, [](std::string_view) {});
    try {
        InputFile file(listing.path);
        feedListing(file, check);
    } catch (const FileError& e) {
        check.giveUp(e.message());
        row.error = e.message();
    }
    const CheckOutcome outcome = check.finish();
    if (row.error.isEmpty() && outcome.failures > 0) {
        row.error =
            QStringLiteral("%1 lookups failed: %2").arg(outcome.failures).arg(outcome.failure);
    }
    if (!row.error.isEmpty()) {
        return row;
    }
    if (outcome.patchLines == 0) {
        return std::nullopt;
    }
    row.patchesListed = outcome.patchLines;
    row.upToDate = outcome.ok;
    row.update = outcome.update;
    row.withdrawn = outcome.withdrawn;
    row.higherIssue = outcome.higherIssue;
    if (m_changed) {
        const std::vector<int> asked = lookup.asked();
        std::vector<int> changed;
        std::set_intersection(asked.begin(), asked.end(), m_changed->begin(), m_changed->end(),
                              std::back_inserter(changed));
        row.changedPatches.reserve(qsizetype(changed.size()));
        for (const int number : changed) {
            row.changedPatches << QString::number(number);
        }
        row.changedByLastUpdate = int(row.changedPatches.size());
    }
    if (const auto since = m_changeTimes->changedSince(lookup.texts(), listing.modified)) {
        row.changedSinceListing = since->changed;
        row.changedAtLeast = since->atLeast;
        row.changedSincePatches = since->patches;
    }
    return row;
}

std::optional<std::vector<SwitchRow>> SwitchRegister::rows(
    const std::vector<SwitchListing>& listings, const Progress& progress) {
    std::vector<SwitchRow> rows;
    for (size_t i = 0; i < listings.size(); ++i) {
        if (progress && !progress(int(i), int(listings.size()))) {
            return std::nullopt;
        }
        if (std::optional<SwitchRow> r = row(listings[i])) {
            rows.push_back(std::move(*r));
        }
    }
    sortByAttention(rows);
    return rows;
}

CheckOutcome SwitchRegister::report(const QString& listingPath) {
    QByteArray report;
    ListingCheck check(*m_lookup, m_options, [&report](std::string_view bytes) {
        report.append(bytes.data(), qsizetype(bytes.size()));
    });
    InputFile file(listingPath);
    feedListing(file, check);
    CheckOutcome outcome = check.finish();
    outcome.report = std::move(report);
    return outcome;
}

bool writing(const Database& db) { return sqlite3_get_autocommit(db.handle()) == 0; }

}  // namespace wendle::switches
