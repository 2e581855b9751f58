#pragma once

#include <QByteArray>
#include <QString>
#include <string_view>

namespace wendle::database {
class PatchDatabase;
}  // namespace wendle::database

namespace wendle::bench {

inline constexpr int kPatches = 25000;
inline const QString kPassword = QStringLiteral("pw");

// The generated patch document of kPatches entries.
const QByteArray& document();
inline std::string_view bytes(const QByteArray& d) {
    return {d.constData(), static_cast<size_t>(d.size())};
}

// One encrypted database holding FULL OUT rebuilt from document(), made once per run.
database::PatchDatabase& filledDatabase();
// The same table in a file of its own that this process has closed again, for benchmarks
// that start wendle-cli (which opens the file exclusively).
QString closedDatabasePath();

}  // namespace wendle::bench
