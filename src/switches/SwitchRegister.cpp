#include "switches/SwitchRegister.h"

#include <QDir>
#include <QThread>
#include <algorithm>
#include <iterator>

#include "database/DbError.h"
#include "lists/TableLookup.h"
#include "platform/FileError.h"
#include "platform/FileName.h"
#include "platform/InputFile.h"
#include "switches/SharedLookup.h"
#include "update/ChangeSet.h"
#include "update/PatchChangeTimes.h"

using wendle::database::Database;
using wendle::database::SoftwareLevel;
using wendle::lists::CheckOptions;
using wendle::lists::CheckOutcome;
using wendle::lists::feedListing;
using wendle::lists::ListingCheck;
using wendle::lists::LookupRow;
using wendle::lists::PatchLookup;
using wendle::lists::RecommendedRow;
using wendle::lists::runListingCheck;
using wendle::lists::TableLookup;
using wendle::platform::displayFileName;
using wendle::platform::Error;
using wendle::platform::FileError;
using wendle::platform::InputFile;
namespace fileerr = wendle::platform::fileerr;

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

QString fileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

}  // namespace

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
    bool rewritten = false;
    const CheckOutcome outcome = runListingCheck(
        lookup, m_options, [](std::string_view) {},
        [&](ListingCheck& check) {
            InputFile file(listing.path);
            row.listingDate = file.modified();
            feedListing(file, check);
            const qint64 age = file.modified().msecsTo(QDateTime::currentDateTimeUtc());
            rewritten = !file.sameAsOpened() || (age >= 0 && age < kFreshMs);
        },
        [&](const FileError& e) {
            row.error = e.message();
            row.reason = e.reason();
            rewritten = e.code() == fileerr::DeviceIO;  // cut short under the check
        });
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
    return runListingCheck(*m_lookup, options, [&listingPath](ListingCheck& check) {
        InputFile file(listingPath);
        feedListing(file, check);
    });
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

}  // namespace wendle::switches
