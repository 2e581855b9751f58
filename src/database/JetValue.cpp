/*
 * Turns the raw values from the Jet reader into display text. A date counts days from 30 December
 * 1899, with the time of day as its fraction. dateText splits off the fraction, rounds it to whole
 * seconds and maps the days through civilFromDays after shifting them to the 1970 epoch. A decimal
 * or GUID too short for its layout falls back to hexText.
 */
#include "database/JetValue.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace wendle::database::jet {
namespace {

constexpr int64_t FirstJetDay = -657434;  // 1 January 100
constexpr int64_t LastJetDay = 2958465;   // 31 December 9999
constexpr int64_t JetDayOfUnixEpoch = 25569;
constexpr int64_t SecondsPerDay = 86400;

struct CivilDate {
    int64_t year;
    int month;
    int day;
};

// Proleptic Gregorian calendar from a count of days since 1 January 1970, as Jet reckons
// dates before 1582 too.
CivilDate civilFromDays(int64_t z) {
    // Shifts the epoch to 1 March of year 0 so the leap day ends each year, then splits the count
    // into 400-year eras of 146097 days, floored for negatives. Example: z=0 gives era 4, doe
    // 135080, yoe 369, doy 306, mp 10, which is 1 January 1970.
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so mp 10 and 11 are January and February of the next year.
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

QString twoDigits(int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

QString timeText(int64_t seconds) {
    return twoDigits(seconds / 3600) + QLatin1Char(':') + twoDigits(seconds / 60 % 60) +
           QLatin1Char(':') + twoDigits(seconds % 60);
}

uint32_t littleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

QString dateText(double value) {
    if (!std::isfinite(value)) {
        return doubleText(value);
    }
    const double whole = std::trunc(value);
    if (whole < double(FirstJetDay) || whole > double(LastJetDay)) {
        return doubleText(value);
    }
    int64_t days = static_cast<int64_t>(whole);
    // The fraction is taken without its sign, so a negative date keeps a forward time: -1.25 is
    // day -1 at 06:00:00.
    int64_t seconds = std::llround(std::fabs(value - whole) * SecondsPerDay);
    if (seconds >= SecondsPerDay) {  // rounds up to the next midnight
        seconds -= SecondsPerDay;
        ++days;
    }
    // Example: 0.5 shows only "12:00:00".
    if (days == 0) {
        return timeText(seconds);
    }
    // Example: 1.5 gives "31/12/1899 12:00:00", and a midnight value leaves out the time.
    const CivilDate date = civilFromDays(days - JetDayOfUnixEpoch);
    QString text = twoDigits(date.day) + QLatin1Char('/') + twoDigits(date.month) +
                   QLatin1Char('/') + QStringLiteral("%1").arg(date.year, 4, 10, QLatin1Char('0'));
    if (seconds != 0) {
        text += QLatin1Char(' ') + timeText(seconds);
    }
    return text;
}

QString doubleText(double value) {
    if (value == 0) {
        return QStringLiteral("0");  // also for -0
    }
    return QString::number(value, 'G', 15);
}

QString singleText(float value) {
    if (value == 0) {
        return QStringLiteral("0");
    }
    return QString::number(double(value), 'G', 7);
}

QString currencyText(int64_t tenThousandths) {
    const bool negative = tenThousandths < 0;
    // Negating in unsigned arithmetic keeps INT64_MIN in range. Example: -12345 gives "-1.2345",
    // and 15000 gives "1.5".
    const uint64_t magnitude =
        negative ? uint64_t(0) - uint64_t(tenThousandths) : uint64_t(tenThousandths);
    QString text = QString::number(magnitude / 10000);
    if (const uint64_t fraction = magnitude % 10000; fraction != 0) {
        QString decimals = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
        while (decimals.endsWith(QLatin1Char('0'))) {
            decimals.chop(1);
        }
        text += QLatin1Char('.') + decimals;
    }
    return negative ? QStringLiteral("-") + text : text;
}

QString decimalText(std::span<const unsigned char> stored, int scale) {
    if (stored.size() < 17) {
        return hexText(stored);
    }
    // Bytes 1–16 are four little-endian words, the first the most significant. Byte 0 holds the
    // sign in its top bit.
    unsigned __int128 magnitude = 0;
    for (int word = 0; word < 4; ++word) {
        magnitude = magnitude << 32 | littleEndian32(stored.data() + 1 + 4 * word);
    }
    std::string digits;
    do {
        digits.push_back(static_cast<char>('0' + static_cast<int>(magnitude % 10)));
        magnitude /= 10;
    } while (magnitude != 0);
    std::reverse(digits.begin(), digits.end());

    const size_t decimals = static_cast<size_t>(std::clamp(scale, 0, 38));
    // At least one digit must come before the point: 5 at scale 3 becomes "0005", which gives
    // "0.005".
    if (digits.size() <= decimals) {
        digits.insert(0, decimals + 1 - digits.size(), '0');
    }
    std::string text = digits.substr(0, digits.size() - decimals);
    std::string fraction = digits.substr(digits.size() - decimals);
    while (!fraction.empty() && fraction.back() == '0') {
        fraction.pop_back();
    }
    if (!fraction.empty()) {
        text += '.' + fraction;
    }
    // A zero with the sign bit set shows as "0".
    const bool negative = (stored[0] & 0x80) != 0 && text != "0";
    return QString::fromLatin1(negative ? '-' + text : text);
}

QString guidText(std::span<const unsigned char> stored) {
    if (stored.size() < 16) {
        return hexText(stored);
    }
    // The first three groups are stored little-endian, the last two byte by byte.
    static constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    QString text = QStringLiteral("{");
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 hex digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += QLatin1Char('-');
        }
        text += QStringLiteral("%1").arg(stored[order[i]], 2, 16, QLatin1Char('0')).toUpper();
    }
    return text + QLatin1Char('}');
}

QString hexText(std::span<const unsigned char> bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    QString text;
    text.reserve(static_cast<qsizetype>(bytes.size() * 2));
    for (unsigned char b : bytes) {
        text += QLatin1Char(digits[b >> 4]);
        text += QLatin1Char(digits[b & 0xF]);
    }
    return text;
}

}  // namespace wendle::database::jet
