#include "switches/SwitchListing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <algorithm>
#include <cerrno>

#include "platform/FileError.h"
#include "platform/FileName.h"
#include "platform/FolderEntries.h"
#include "platform/ProtectedInputs.h"

using wendle::platform::displayFileName;
using wendle::platform::encodeFileName;
using wendle::platform::FileError;
using wendle::platform::folderEntries;
using wendle::platform::FolderEntry;
using wendle::platform::ProtectedInputs;
namespace fileerr = wendle::platform::fileerr;

namespace wendle::switches {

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
