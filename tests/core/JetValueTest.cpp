/*
 * Checks the text that the jet:: functions give for stored Jet values: dates stored as day numbers
 * with a fractional time, doubles, singles, currency, 17-byte decimals, GUIDs and raw bytes. Each
 * case pairs a stored value with the exact string expected, which fixes rounding, digit counts and
 * layout.
 */
#include <gtest/gtest.h>

#include <array>
#include <limits>
#include <vector>

#include "database/JetValue.h"

using namespace wendle;
using namespace wendle::database;

namespace {

TEST(JetValue, DateText) {
    struct Case {
        double value;
        const char* text;
    };
    // Day 1 is 31/12/1899, so day 0 is the day before and shows only its time; the fraction is the
    // time of day. For -1.25, the whole part picks the date and .25 adds six hours forward, giving
    // 29/12/1899 06:00:00. A value that lands exactly on midnight prints the date alone, and a
    // value past 31/12/9999 prints as the plain number.
    const std::vector<Case> cases = {
        {0, "00:00:00"},  // the zero date shows as a time, as VB shows it
        {0.5, "12:00:00"},
        {1, "31/12/1899"},
        {2, "01/01/1900"},
        {60, "28/02/1900"},  // no leap day in 1900
        {36526.75, "01/01/2000 18:00:00"},
        {36526 + 13.0 / 86400, "01/01/2000 00:00:13"},
        {44532.9999999999, "03/12/2021"},  // rounds up to the next midnight
        {-1.25, "29/12/1899 06:00:00"},    // before 1899 the time still runs forward
        {-657434, "01/01/0100"},
        {2958465.5, "31/12/9999 12:00:00"},
        {2958466, "2958466"},  // beyond Jet's last day
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jet::dateText(c.value).toStdString(), c.text) << c.value;
    }
}

TEST(JetValue, NumberText) {
    // 0.1 + 0.2 prints as 0.3, so doubles are shown with fewer digits than their full precision.
    // Fifteen digits stay plain, but 1e15 switches to exponent form. Singles show seven
    // significant digits.
    EXPECT_EQ(jet::doubleText(0.1 + 0.2), QStringLiteral("0.3"));
    EXPECT_EQ(jet::doubleText(-2.5), QStringLiteral("-2.5"));
    EXPECT_EQ(jet::doubleText(123456789012345.0), QStringLiteral("123456789012345"));
    EXPECT_EQ(jet::doubleText(1e15), QStringLiteral("1E+15"));
    EXPECT_EQ(jet::doubleText(1e-5), QStringLiteral("1E-05"));
    EXPECT_EQ(jet::doubleText(-0.0), QStringLiteral("0"));
    EXPECT_EQ(jet::singleText(0.15f), QStringLiteral("0.15"));
    EXPECT_EQ(jet::singleText(1.0f / 3), QStringLiteral("0.3333333"));
    EXPECT_EQ(jet::singleText(16777216.0f), QStringLiteral("1.677722E+07"));

    // Currency is a whole number of ten-thousandths. 213500 gives 21.35, 180000 gives 18 once
    // trailing zeros are dropped, -5 gives -0.0005, and the most negative int64 still prints in
    // full.
    EXPECT_EQ(jet::currencyText(0), QStringLiteral("0"));
    EXPECT_EQ(jet::currencyText(180000), QStringLiteral("18"));
    EXPECT_EQ(jet::currencyText(213500), QStringLiteral("21.35"));
    EXPECT_EQ(jet::currencyText(-5), QStringLiteral("-0.0005"));
    EXPECT_EQ(jet::currencyText(std::numeric_limits<int64_t>::min()),
              QStringLiteral("-922337203685477.5808"));
}

// Lays out the 17 stored bytes: a sign byte, 0x80 when negative, then the four words, each lowest
// byte first. words[3] holds the lowest 32 bits, so {0,0,1,0} is 2^32 and {1,0,0,0} is 2^96.
std::array<unsigned char, 17> decimal(bool negative, std::array<uint32_t, 4> words) {
    std::array<unsigned char, 17> bytes{};
    bytes[0] = negative ? 0x80 : 0x00;
    for (int w = 0; w < 4; ++w) {
        for (int b = 0; b < 4; ++b) {
            bytes[1 + 4 * w + b] = static_cast<unsigned char>(words[w] >> (8 * b));
        }
    }
    return bytes;
}

TEST(JetValue, DecimalText) {
    struct Case {
        std::array<unsigned char, 17> stored;
        int scale;
        const char* text;
    };
    // The scale places the decimal point: 12345 at scale 2 is 123.45, 12300 at scale 2 drops its
    // trailing zeros to 123, and a negative zero prints as 0.
    const std::vector<Case> cases = {
        {decimal(false, {0, 0, 0, 12345}), 2, "123.45"},
        {decimal(true, {0, 0, 0, 12345}), 2, "-123.45"},
        {decimal(false, {0, 0, 0, 12300}), 2, "123"},
        {decimal(false, {0, 0, 0, 5}), 3, "0.005"},
        {decimal(true, {0, 0, 0, 0}), 4, "0"},
        {decimal(false, {0, 0, 1, 0}), 0, "4294967296"},
        {decimal(false, {1, 0, 0, 0}), 0, "79228162514264337593543950336"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(jet::decimalText(c.stored, c.scale).toStdString(), c.text);
    }
}

TEST(JetValue, GuidAndHexText) {
    std::array<unsigned char, 16> guid{};
    for (int i = 0; i < 16; ++i) {
        guid[i] = static_cast<unsigned char>(i);
    }
    // The first three groups come out byte-reversed (bytes 00 to 03 as 03020100, then 0504 and
    // 0706); the last eight bytes print in order.
    EXPECT_EQ(jet::guidText(guid), QStringLiteral("{03020100-0504-0706-0809-0A0B0C0D0E0F}"));
    const std::array<unsigned char, 3> bytes = {0x00, 0xAB, 0x1F};
    EXPECT_EQ(jet::hexText(bytes), QStringLiteral("00AB1F"));
}

}  // namespace
