#pragma once
#include <QString>
namespace wendle {
QString appendWildcardTokens(const QString& description);
QString replaceSearchToken(const QString& answer);
}  // namespace wendle
