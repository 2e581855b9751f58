/*
 * Protects each added input, with no companion files, while this object lives.
 */
#include "platform/ProtectedInputs.h"

namespace wendle::platform {

void ProtectedInputs::add(const QString& path, const QString& reason) {
    m_files.push_back(std::make_unique<ProtectedFile>(path, reason, QStringList(), QString()));
}

}  // namespace wendle::platform
