#pragma once

#include <QDateTime>
#include <QString>
#include <vector>

namespace wendle {

namespace platform {
class ProtectedInputs;
}  // namespace platform

namespace switches {

// One file of the listings folder: one switch, named by the file name without its extension.
// Names keep the file system's bytes (platform/FileName.h).
struct SwitchListing {
    QString name;
    QString path;
    QDateTime modified;
    qint64 size = 0;
};

// The regular files directly in the folder (and links that lead nowhere), hidden ones left
// out, by name; a name that is not UTF-8 is listed all the same. Throws FileError naming
// the folder when it is missing or cannot be read.
std::vector<SwitchListing> listingsIn(const QString& folder);

// Guards every listing of the folder, as it stands now, against an output (ProtectedInputs):
// a report saved over a listing would lose the switch. A folder that cannot be read holds
// nothing to guard.
void protectListings(platform::ProtectedInputs& inputs, const QString& folder);

}  // namespace switches
}  // namespace wendle
