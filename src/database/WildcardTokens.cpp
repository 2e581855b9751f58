#include "database/WildcardTokens.h"
namespace wendle {
// Stand-in until the reader's tokens land.
QString appendWildcardTokens(const QString& description) { return description; }
QString replaceSearchToken(const QString& answer) { return answer; }
}  // namespace wendle
