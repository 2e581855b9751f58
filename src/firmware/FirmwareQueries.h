#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "database/Query.h"
#include "database/Settings.h"

namespace wendle::firmware {

// The Cards menu: the card list's 16 entries, then "ALL" (index 16).
inline constexpr int kCardEntryCount = 16;
inline constexpr int kAllCardsIndex = kCardEntryCount;
inline constexpr int kUnsortedCardEntries = 3;  // the first entries list rows as stored
QString allCardsCaption();

// What the firmware window lists at load: the whole table in table order.
database::Query firmwareTableQuery();
// Cards menu item `index` (0 to 16) of the given card list: the rows whose CARD contains the
// entry's pattern; the first three entries unsorted, the others by PWA CODE, "ALL" (every
// row with a card value) by CARD.
database::Query firmwareCardQuery(const std::vector<database::CardEntry>& cards, int index);
// Find: the rows with the answer in one of the seven text fields, by PWA CODE. The answer is
// a pattern as typed: "*" and "#" keep their meaning.
database::Query firmwareFindQuery(const QString& answer);

// The Cards menu index of a caption (letter case ignored; "ALL" included), if there is one.
std::optional<int> cardIndexOf(const std::vector<database::CardEntry>& cards,
                               const QString& caption);

// The grid's columns: a column's width after load, from its width before (in 1/1440 inch).
// Products are rounded to the nearest whole unit, halves to even.
int firmwareColumnWidth(int column, int widthBefore);
inline constexpr int kFirmwareGridColumns = 10;

// The box shown when the firmware table cannot be read.
QString firmwareFailureText(int code, const QString& message);

}  // namespace wendle::firmware
