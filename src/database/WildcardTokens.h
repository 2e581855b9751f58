#pragma once

#include <QString>

namespace wendle::database {

// The pattern language reads "#" as any digit and "*" as any run of characters, so neither
// can be searched for as itself. Stored descriptions therefore carry a word for each.

// Descriptions of this many characters or more get no words. The limit lives here, with
// the words, so every writer of a description keeps it.
inline constexpr qsizetype kWildcardTokenLimit = 240;

// The description with " HashHashHash", " HashHash" or " Hash" appended for its longest run
// of "#" (three or more counting as three), then " StarStarStar", " StarStar" or " Star" for
// "*" likewise. A description without either character, or of kWildcardTokenLimit characters
// or more, comes back unchanged.
QString appendWildcardTokens(const QString& description);

// The search side: an answer that is exactly "#", "##", "###", "*", "**" or "***" becomes
// "Hash", "HashHash", "HashHashHash", "Star", "StarStar" or "StarStarStar"; anything else,
// surrounding blanks included, is returned unchanged.
QString replaceSearchToken(const QString& answer);

}  // namespace wendle::database
