/*
 * Checks the frame stream between a Jet reader and its consumer. JetFrameWriter builds frames into
 * one byte string. JetFrameReader is fed bytes in any amounts through append, and next hands back
 * whole frames until none are left. The tests round-trip every frame kind, show that malformed
 * frames throw JetFrameError, and show that a frame cut short waits for more bytes. The helpers
 * below build raw frames by hand: a four-byte little-endian payload length, one type byte, then
 * the payload.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/JetFrame.h"

using namespace wendle;
using namespace wendle::database;

namespace {

// Feeds the bytes in slices of piece bytes and drains every whole frame after each slice, so a
// frame split across slices comes back only once its last byte has arrived. At the end, no bytes
// may be left as half a frame.
std::vector<JetFrame> readAll(const std::string& bytes, size_t piece, uint64_t maxFrame = 1 << 20) {
    JetFrameReader reader(maxFrame);
    std::vector<JetFrame> frames;
    for (size_t at = 0; at < bytes.size(); at += piece) {
        reader.append(bytes.data() + at, std::min(piece, bytes.size() - at));
        while (std::optional<JetFrame> frame = reader.next()) {
            frames.push_back(*frame);
        }
    }
    EXPECT_FALSE(reader.partial());
    return frames;
}

std::string bytesOf(std::initializer_list<unsigned char> b) {
    return std::string(b.begin(), b.end());
}

TEST(JetFrame, WhatIsWrittenIsReadBackInAnyPieces) {
    JetFrameWriter w;
    // Names as libmdb gives them: UTF-8, or the file's code page where it could not convert.
    w.catalog({"Order Details", "Ums\xc3\xa4tze", "Ums\xe4tze"});
    // 830 is the stored row count and comes back as the table frame's count; it does not depend on
    // how many row frames follow.
    w.table("Ums\xc3\xa4tze", 830, {"OrderID", "Name", "Price", "Shipped"});
    w.beginRow(4);
    // Four bytes, lowest first: 0x284a is 10314, the text expected back.
    w.value(JetValueKind::Long, bytesOf({0x4a, 0x28, 0, 0}));
    w.value(JetValueKind::Null);
    // 0x2710 is 10000 and reads back as "1", so a currency value carries four implied decimal
    // places.
    w.value(JetValueKind::Currency, bytesOf({0x10, 0x27, 0, 0, 0, 0, 0, 0}));
    w.value(JetValueKind::True);
    w.endRow();
    w.beginRow(4);
    w.value(JetValueKind::Text, "");
    w.value(JetValueKind::Text, "M\xc3\xa8re Paillarde \xe2\x82\xac");
    // Binary reads back as two upper-case hex digits per byte: "151CFE".
    w.value(JetValueKind::Binary, bytesOf({0x15, 0x1c, 0xfe}));
    w.value(JetValueKind::False);
    w.endRow();
    w.tableEnd(2);
    w.done();
    const std::string bytes = w.bytes();
    // One byte at a time, an odd size of 7 that cuts frames mid-header, and everything at once
    // must all give the same six frames.
    for (size_t piece : {size_t{1}, size_t{7}, bytes.size()}) {
        SCOPED_TRACE(piece);
        const std::vector<JetFrame> frames = readAll(bytes, piece);
        ASSERT_EQ(frames.size(), 6u);
        EXPECT_EQ(frames[0].type, JetFrameType::Catalog);
        // The UTF-8 name and the single-byte name both read back as the same text.
        EXPECT_EQ(frames[0].texts, QStringList({"Order Details", "Umsätze", "Umsätze"}));
        EXPECT_EQ(frames[1].type, JetFrameType::Table);
        EXPECT_EQ(frames[1].name, QStringLiteral("Umsätze"));
        EXPECT_EQ(frames[1].count, 830u);
        EXPECT_EQ(frames[1].texts, QStringList({"OrderID", "Name", "Price", "Shipped"}));
        EXPECT_EQ(frames[2].texts[0], QStringLiteral("10314"));
        EXPECT_TRUE(frames[2].texts[1].isNull());
        EXPECT_EQ(frames[2].texts[2], QStringLiteral("1"));
        EXPECT_EQ(frames[2].texts[3], QStringLiteral("True"));
        EXPECT_TRUE(frames[3].texts[0].isNull());  // an empty text is stored as no value
        EXPECT_EQ(frames[3].texts[1], QStringLiteral("Mère Paillarde €"));
        EXPECT_EQ(frames[3].texts[2], QStringLiteral("151CFE"));
        EXPECT_EQ(frames[3].texts[3], QStringLiteral("False"));
        EXPECT_EQ(frames[4].type, JetFrameType::TableEnd);
        EXPECT_EQ(frames[4].count, 2u);
        EXPECT_EQ(frames[5].type, JetFrameType::Done);
    }
}

TEST(JetFrame, AFailureCarriesItsKindAndWords) {
    JetFrameWriter w;
    w.failure(JetFailure::TableDamaged, "offset 1 is beyond EOF", "Orders");
    const std::vector<JetFrame> frames = readAll(w.bytes(), 3);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].type, JetFrameType::Failure);
    EXPECT_EQ(frames[0].failure, JetFailure::TableDamaged);
    EXPECT_EQ(frames[0].texts, QStringList({"offset 1 is beyond EOF", "Orders"}));
}

// Builds a raw frame: the payload length as four bytes, lowest first, then the type byte and the
// payload. frame('Q', "") is 00 00 00 00 'Q'.
std::string frame(char type, const std::string& payload) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(payload.size() >> (8 * i)));
    }
    out.push_back(type);
    return out + payload;
}

std::string u32(uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<char>(v >> (8 * i)));
    }
    return out;
}

// A string with its length in front, the form the frames use for names and text values.
std::string text(const std::string& s) { return u32(static_cast<uint32_t>(s.size())) + s; }

TEST(JetFrame, ANonsenseStreamIsRefusedNotBelieved) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Each case is a frame whose header or payload contradicts itself. The reader's limit of 1000
    // makes a declared length of 2000 too long even though only the header is present. "count
    // beyond the frame" claims a million values inside a payload of a few bytes.
    const std::vector<Case> cases = {
        {"unknown type", frame('Q', "")},
        {"longer than allowed", u32(2000) + "R"},
        {"count beyond the frame", frame('R', u32(1000000) + "\x01" + text("a"))},
        {"text beyond the frame", frame('R', u32(1) + "\x01" + u32(50) + "abc")},
        {"number of the wrong size", frame('R', u32(1) + "\x04" + text("abc"))},
        {"decimal without its scale", frame('R', u32(1) + "\x09" + text(std::string(17, '1')))},
        {"value of an unknown kind", frame('R', u32(1) + "\x63" + text(""))},
        {"a missing value with bytes", frame('R', u32(1) + std::string(1, '\0') + text("x"))},
        {"bytes left over", frame('E', std::string(8, '\0') + "x")},
        {"cut inside a number", frame('E', std::string(4, '\0'))},
        {"unknown failure", frame('X', std::string(1, '\x63') + text("") + text(""))},
        {"table without a name", frame('T', text("") + std::string(8, '\0') + u32(0))},
        {"field without a name", frame('T', text("T") + std::string(8, '\0') + u32(1) + text(""))},
        {"catalog entry without a name", frame('C', u32(1) + u32(0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        JetFrameReader reader(1000);
        reader.append(c.bytes.data(), c.bytes.size());
        EXPECT_THROW(reader.next(), JetFrameError);
    }
}

TEST(JetFrame, AFrameNotYetWholeWaits) {
    JetFrameWriter w;
    w.beginRow(1);
    w.value(JetValueKind::Text, "abc");
    w.endRow();
    const std::string bytes = w.bytes();
    JetFrameReader reader(1000);
    // Holding back only the last byte leaves the header whole but the payload short, so next
    // returns nothing and partial reports the bytes it is holding.
    reader.append(bytes.data(), bytes.size() - 1);
    EXPECT_FALSE(reader.next().has_value());
    EXPECT_TRUE(reader.partial());
    reader.append(bytes.data() + bytes.size() - 1, 1);
    EXPECT_TRUE(reader.next().has_value());
    EXPECT_FALSE(reader.partial());
}

}  // namespace
