#pragma once

#include <QString>

namespace wendle::test {

// Path of a file under tests/data.
QString dataPath(const QString& name);

}  // namespace wendle::test
