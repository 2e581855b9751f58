/*
 * Builds paths to test data files under the WENDLE_TEST_DATA folder.
 */
#include "support/TestSupport.h"

namespace wendle::test {

QString dataPath(const QString& name) {
    return QStringLiteral(WENDLE_TEST_DATA "/") + name;
}

}  // namespace wendle::test
