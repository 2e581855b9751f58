#pragma once

#include <QString>
#include <span>

namespace wendle::database {

// One software release in its three spellings: "3.2.201", `3 2 201` and "[3 2 201]".
struct SoftwareLevel {
    const char* caption;
    const char* columnName;
    const char* columnReference;

    QString captionText() const { return QString::fromLatin1(caption); }
    QString column() const { return QString::fromLatin1(columnName); }
    QString reference() const { return QString::fromLatin1(columnReference); }
    // Name of the level's box and menu item suffix: the caption's digits ("32201").
    QString digits() const;
};

// The 18 levels of FULL OUT in menu and box order ("3.7.201" before "3.7.002").
std::span<const SoftwareLevel> currentLevels();
// The 17 levels of OLD FULL OUT in menu and box order.
std::span<const SoftwareLevel> oldLevels();

}  // namespace wendle::database
