#include "switches/SwitchRegister.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "database/DbError.h"
#include "database/Sqlite.h"
#include "lists/TableLookup.h"
#include "platform/FileError.h"
#include "platform/FileName.h"
#include "platform/FolderEntries.h"
#include "platform/InputFile.h"
#include "platform/ProtectedInputs.h"
#include "update/ChangeSet.h"
#include "update/PatchChangeTimes.h"

namespace wendle::switches {
namespace {

// A file written this recently may still be being written: it is read again after a pause.
constexpr qint64 kFreshMs = 50;

// The number a patch number's text is when it is written as the check writes the numbers it
// looks up: digits without leading zeros. Any other text ("0123", "12A") is none, as it is
// never looked up.
std::optional<int> asLookedUp(const QString& text) {
    if (text.isEmpty() || text.size() > 9 || text.front() == QLatin1Char('0')) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    return text.toInt();
}

// The patch numbers one listing asks for, on their way to the shared lookup. The check asks
// in digits without leading zeros, so they are kept as numbers, which stand for that text.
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

// A spreadsheet takes a cell beginning with one of these for a formula.
bool looksLikeFormula(const QString& text) {
    if (text.isEmpty()) {
        return false;
    }
    const QChar c = text.front();
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           c == QLatin1Char('@') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

QString csvField(const QString& value) {
    QString text = escapeUndecodableBytes(value);
    if (looksLikeFormula(text)) {
        text.prepend(QLatin1Char('\''));
    }
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) {
        return text;
    }
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString lowerFirst(QString text) {
    if (!text.isEmpty()) {
        text[0] = text[0].toLower();
    }
    return text;
}

QString attentionText(const SwitchRow& row) {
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
    if (row.notInTable > 0) {
        needs << QStringLiteral("not in the table");
    }
    return needs.isEmpty() ? QStringLiteral("none") : needs.join(QStringLiteral(", "));
}

QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

QString changedSinceText(const SwitchRow& row) {
    if (!row.changedSinceListing) {
        return QString();
    }
    const QString n = QString::number(*row.changedSinceListing);
    return row.changedAtLeast ? QStringLiteral("at least ") + n : n;
}

}  // namespace

std::vector<SwitchListing> listingsIn(const QString& folder) {
    const QString shown = QDir::toNativeSeparators(displayFileName(folder));
    const QByteArray bytes = encodeFileName(folder);
    struct stat st {};
    if (::stat(bytes.constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) {
        throw FileError(
            fileerr::PathNotFound,
            QStringLiteral("The folder of switch listings '%1' does not exist").arg(shown));
    }
    if (!S_ISDIR(st.st_mode)) {
        throw FileError(fileerr::PathFileAccess,
                        QStringLiteral("'%1' is not a folder of switch listings").arg(shown));
    }
    if (::access(bytes.constData(), R_OK | X_OK) != 0) {
        throw FileError(fileerr::PermissionDenied,
                        QStringLiteral("The folder of switch listings '%1' cannot be read: "
                                       "Permission denied")
                            .arg(shown));
    }
    // Files only: no subfolders, FIFOs or devices. A link that leads nowhere, or an entry the
    // system cannot say what it is, stays in, so that a listing whose share has gone shows as
    // a switch that cannot be read, and says why. Names are the file system's bytes, so no
    // file is left out for its name.
    std::vector<SwitchListing> listings;
    for (FolderEntry& entry : folderEntries(folder)) {
        if (entry.name.startsWith(QLatin1Char('.')) || entry.kind == FolderEntry::Kind::Folder ||
            entry.kind == FolderEntry::Kind::Other) {
            continue;
        }
        const qsizetype dot = entry.name.lastIndexOf(QLatin1Char('.'));
        listings.push_back({dot > 0 ? entry.name.left(dot) : entry.name, std::move(entry.path),
                            entry.modified, entry.size});
    }
    std::sort(listings.begin(), listings.end(), [](const SwitchListing& a, const SwitchListing& b) {
        return std::pair(a.name, a.path) < std::pair(b.name, b.path);
    });
    return listings;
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
    if (notInTable > 0) {
        return Attention::NotInTable;
    }
    return error.isEmpty() ? Attention::None : Attention::Unreadable;
}

bool attentionOrder(const SwitchRow& a, const SwitchRow& b) {
    if (a.attention() != b.attention()) {
        return a.attention() < b.attention();
    }
    if (const int byName = a.shownName().compare(b.shownName(), Qt::CaseInsensitive); byName != 0) {
        return byName < 0;
    }
    return std::pair(a.shownName(), a.path) < std::pair(b.shownName(), b.path);
}

void arrange(std::vector<SwitchRow>& rows) {
    QHash<QString, int> named;
    for (const SwitchRow& row : rows) {
        ++named[row.name];
    }
    for (SwitchRow& row : rows) {
        row.sameName = named.value(row.name) > 1;
    }
    std::stable_sort(rows.begin(), rows.end(), attentionOrder);
}

const std::vector<ColumnInfo>& columnInfo() {
    const auto counts = [](const char* what) {
        return QStringLiteral(
                   "Listed patch lines %1; a line counts once, however many findings "
                   "of the kind it has")
            .arg(QLatin1String(what));
    };
    static const std::vector<ColumnInfo> columns{
        {SwitchColumn, QStringLiteral("Switch"), QStringLiteral("Switch"),
         QStringLiteral("The listing's file name without its extension (the whole file name "
                        "where two listings share a name)"),
         false},
        {DateColumn, QStringLiteral("Listing date"), QStringLiteral("Listing date"),
         QStringLiteral("When the listing file was last saved"), false},
        {ListedColumn, QStringLiteral("Patches listed"), QStringLiteral("Patches\nlisted"),
         QStringLiteral("The listing's patch lines"), true},
        {UpToDateColumn, QStringLiteral("Up to date"), QStringLiteral("Up to\ndate"),
         counts("whose issue is the latest, released"), true},
        {UpdateColumn, QStringLiteral("Update available"), QStringLiteral("Update\navailable"),
         counts("with a later released issue"), true},
        {WithdrawnColumn, QStringLiteral("Withdrawn/superseded/obsolete"),
         QStringLiteral("Withdrawn/\nsuperseded/\nobsolete"),
         counts("whose issue is withdrawn, superseded or obsolete"), true},
        {HigherIssueColumn, QStringLiteral("Higher issue not released"),
         QStringLiteral("Higher issue\nnot released"),
         counts("with a later issue that is not released"), true},
        {NotInTableColumn, QStringLiteral("Not in the table"), QStringLiteral("Not in\nthe table"),
         QStringLiteral("Listed patch lines whose patch number the table does not hold"), true},
        {ChangedColumn, QStringLiteral("Changed by the last update"),
         QStringLiteral("Changed by\nthe last update"),
         QStringLiteral("Listed patches whose rows the last update added, removed or changed"),
         true},
        {ChangedSinceColumn, QStringLiteral("Changed since the listing"),
         QStringLiteral("Changed since\nthe listing"),
         QStringLiteral("Listed patches whose rows changed in any recorded update made after the "
                        "listing was saved (\"at least\" when the oldest recorded update is later "
                        "than the listing)"),
         true},
        {AttentionColumn, QStringLiteral("Attention"), QStringLiteral("Attention"),
         QStringLiteral("What the switch needs"), false},
    };
    return columns;
}

QStringList columnTitles() {
    QStringList titles;
    for (const ColumnInfo& c : columnInfo()) {
        titles << c.title;
    }
    return titles;
}

QString cellText(const SwitchRow& row, Column column) {
    if (column == SwitchColumn) {
        return row.shownName();
    }
    if (column == DateColumn) {
        return row.listingDate.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    if (!row.error.isEmpty()) {
        // Counts of a listing read in part would mislead: the row says why instead.
        return column == AttentionColumn
                   ? QStringLiteral("cannot be checked: ") + lowerFirst(row.reason)
                   : QString();
    }
    switch (column) {
        case ListedColumn:
            return QString::number(row.patchesListed);
        case UpToDateColumn:
            return QString::number(row.upToDate);
        case UpdateColumn:
            return QString::number(row.update);
        case WithdrawnColumn:
            return QString::number(row.withdrawn);
        case HigherIssueColumn:
            return QString::number(row.higherIssue);
        case NotInTableColumn:
            return QString::number(row.notInTable);
        case ChangedColumn:
            return row.changedByLastUpdate ? QString::number(*row.changedByLastUpdate) : QString();
        case ChangedSinceColumn:
            return changedSinceText(row);
        case AttentionColumn:
            return attentionText(row);
        default:
            return QString();
    }
}

QStringList rowTexts(const SwitchRow& row) {
    QStringList texts;
    for (const ColumnInfo& c : columnInfo()) {
        texts << cellText(row, c.column);
    }
    return texts;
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
        // The text the check looks up, and nothing else: a change to "0123" is no change to
        // the patch a listing names as 123, whose lookup never finds that row.
        m_changed.emplace();
        for (const update::PatchChange& c : changes->changes) {
            if (const std::optional<int> n = asLookedUp(c.patchNumber)) {
                m_changed->push_back(*n);
            }
        }
        std::sort(m_changed->begin(), m_changed->end());
        m_changed->erase(std::unique(m_changed->begin(), m_changed->end()), m_changed->end());
    }
}

SwitchRegister::~SwitchRegister() = default;

struct SwitchRegister::Reading {
    std::optional<SwitchRow> row;
    bool changed = false;  // the file was not the same from the start of the read to its end
};

SwitchRegister::Reading SwitchRegister::read(const SwitchListing& listing) {
    SwitchRow row;
    row.name = listing.name;
    row.path = listing.path;
    row.fileName = fileNameOf(listing.path);
    row.listingDate = listing.modified;
    RecordingLookup lookup(*m_lookup);
    ListingCheck check(lookup, m_options, [](std::string_view) {});
    bool rewritten = false;
    try {
        InputFile file(listing.path);
        row.listingDate = file.modified();
        feedListing(file, check);
        const qint64 age = file.modified().msecsTo(QDateTime::currentDateTimeUtc());
        rewritten = !file.sameAsOpened() || (age >= 0 && age < kFreshMs);
    } catch (const FileError& e) {
        check.giveUp(e.message());
        row.error = e.message();
        row.reason = e.reason();
        rewritten = e.code() == fileerr::DeviceIO;  // cut short under the check
    }
    const CheckOutcome outcome = check.finish();
    if (rewritten) {
        // A read that failed may have failed for good: its error is kept for the last attempt.
        return {row.error.isEmpty() ? std::nullopt : std::optional(std::move(row)), true};
    }
    if (row.error.isEmpty() && outcome.failures > 0) {
        row.error = row.reason =
            QStringLiteral("%1 lookups failed: %2").arg(outcome.failures).arg(outcome.failure);
    }
    if (!row.error.isEmpty()) {
        return {std::move(row)};
    }
    if (outcome.patchLines == 0) {
        return {};
    }
    row.patchesListed = outcome.patchLines;
    row.upToDate = outcome.ok;
    row.update = outcome.update;
    row.withdrawn = outcome.withdrawnPatchLines;
    row.higherIssue = outcome.higherIssue;
    row.notInTable = outcome.notInTable;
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
    return {std::move(row)};
}

std::optional<SwitchRow> SwitchRegister::row(const SwitchListing& listing) {
    int pauseMs = kRetryPauseMs;
    for (int attempt = 1;; ++attempt) {
        Reading reading = read(listing);
        if (!reading.changed) {
            return std::move(reading.row);
        }
        if (attempt == kReadAttempts) {
            if (reading.row) {
                return std::move(reading.row);
            }
            break;
        }
        QThread::msleep(pauseMs);
        pauseMs *= 2;
    }
    // Never a row read from a listing in the middle of being rewritten: it could look clean.
    SwitchRow row;
    row.name = listing.name;
    row.path = listing.path;
    row.fileName = fileNameOf(listing.path);
    row.listingDate = listing.modified;
    row.reason = QStringLiteral("It changed while it was read");
    row.error = QStringLiteral("Cannot read '%1': %2")
                    .arg(QDir::toNativeSeparators(displayFileName(listing.path)), row.reason);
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
    arrange(rows);
    return rows;
}

CheckOutcome SwitchRegister::report(const QString& listingPath) {
    CheckOptions options = m_options;
    options.reportPath = QDir::toNativeSeparators(displayFileName(listingPath));
    QByteArray report;
    ListingCheck check(*m_lookup, options, [&report](std::string_view bytes) {
        report.append(bytes.data(), qsizetype(bytes.size()));
    });
    InputFile file(listingPath);
    feedListing(file, check);
    CheckOutcome outcome = check.finish();
    outcome.report = std::move(report);
    return outcome;
}

const SwitchListing& SwitchRegister::listingNamed(const std::vector<SwitchListing>& listings,
                                                  const QString& name) {
    std::vector<const SwitchListing*> found;
    for (const SwitchListing& l : listings) {
        if (l.name == name) {
            found.push_back(&l);
        }
    }
    if (found.empty()) {
        for (const SwitchListing& l : listings) {
            if (fileNameOf(l.path) == name) {
                found.push_back(&l);
            }
        }
    }
    // Only the table's switches: a file without a patch line is no switch.
    std::erase_if(found, [this](const SwitchListing* l) { return !row(*l).has_value(); });
    if (found.empty()) {
        throw Error(QStringLiteral("no switch listing is named '%1'").arg(displayFileName(name)));
    }
    if (found.size() > 1) {
        QStringList files;
        for (const SwitchListing* l : found) {
            files << displayFileName(fileNameOf(l->path));
        }
        throw Error(QStringLiteral("several listings are named '%1' (%2); give the file name")
                        .arg(displayFileName(name), files.join(QStringLiteral(", "))));
    }
    return *found.front();
}

void protectListings(ProtectedInputs& inputs, const QString& folder) {
    std::vector<SwitchListing> listings;
    try {
        listings = listingsIn(folder);
    } catch (const FileError&) {
        return;
    }
    for (const SwitchListing& listing : listings) {
        inputs.add(listing.path,
                   QStringLiteral("It is the switch listing '%1' of the folder of switch listings")
                       .arg(QDir::toNativeSeparators(displayFileName(listing.path))));
    }
}

}  // namespace wendle::switches
