#pragma once

#include <QString>
#include <array>

namespace wendle::database {

// One row of FULL OUT as the update writes it. An empty text is stored as no value, except
// RECOMMENDED, whose single blank is a value.
struct PatchRecord {
    QString patchNumber;
    QString issue;
    QString patchClass;
    QString recommended;
    QString status;
    QString product;
    QString flags;  // SCTY/PRVN/SFTY/PSTN
    QString description;
    QString application;
    QString replacement;
    std::array<QString, 18> levels;  // in currentLevels() order

    bool operator==(const PatchRecord&) const = default;
};

// One row of OLD FULL OUT: no status, recommended mark or flags.
struct OldPatchRecord {
    QString patchNumber;
    QString issue;
    QString patchClass;
    QString product;
    QString description;
    QString application;
    QString replacement;
    std::array<QString, 17> levels;  // in oldLevels() order

    bool operator==(const OldPatchRecord&) const = default;
};

}  // namespace wendle::database
