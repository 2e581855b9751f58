#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/ProtectedFiles.h"

namespace wendle::platform {

// The files a command, or one action of a window, reads: none of its outputs may replace one
// of them while the object lives, under any name that leads to it (a link, a hard link).
// A report written over the listing it reports on would destroy the listing.
class ProtectedInputs {
public:
    ProtectedInputs() = default;
    ProtectedInputs(const ProtectedInputs&) = delete;
    ProtectedInputs& operator=(const ProtectedInputs&) = delete;

    // reason is what a refused output is told, naming the input ("It is the switch listing
    // '/home/eng/SW1.lis' being checked").
    void add(const QString& path, const QString& reason);

private:
    std::vector<std::unique_ptr<ProtectedFile>> m_files;
};

}  // namespace wendle::platform
