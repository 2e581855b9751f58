#pragma once

#include <QString>
#include <cstdint>
#include <span>

namespace wendle::database::jet {

// Jet field values as text, the way the old program showed them through its bound boxes
// (VB's conversion with British regional settings), but with the same result on every
// machine: no needless decimals, "." as the decimal point, no thousands separators.

// Date/Time: days since 30 December 1899, the time of day as the fraction (for dates before
// 1899 the fraction still counts forward from midnight). "dd/mm/yyyy", with " hh:mm:ss"
// (24-hour) when the time is not midnight; a value on 30 December 1899 shows only its time.
// Values outside Jet's range (years 100 to 9999) show as the bare number.
QString dateText(double value);

// Double: up to 15 significant digits; Single: up to 7. Exponent form as "1E+20".
QString doubleText(double value);
QString singleText(float value);

// Currency: a count of ten-thousandths, shown with only the decimals it needs ("21.35").
QString currencyText(int64_t tenThousandths);

// Decimal (Jet 4): 17 stored bytes, a sign byte (0x80 negative) then a 128-bit magnitude
// as four 32-bit little-endian words, most significant first; scale decimals.
QString decimalText(std::span<const unsigned char> stored, int scale);

// Replication ID: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString guidText(std::span<const unsigned char> stored);

// Binary and OLE objects: two upper-case hex digits a byte.
QString hexText(std::span<const unsigned char> bytes);

}  // namespace wendle::database::jet
