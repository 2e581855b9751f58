#include "platform/Cp1252.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace wendle;

TEST(SplitLines, AcceptsEveryLineEnding) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\rb", {"a", "", "b"}},  // LF then a lone CR: two endings
        {"\r\n", {""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (auto line : splitLines(c.bytes)) {
            got.emplace_back(line);
        }
        EXPECT_EQ(got, c.lines) << "input: " << c.bytes.size() << " bytes";
    }
}

TEST(Cp1252, RoundTripsTheWholeCodePage) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    const QString text = fromCp1252(all);
    EXPECT_EQ(text.at(0x80), QChar(0x20AC));  // euro sign
    EXPECT_EQ(text.at(0xE9), QChar(0xE9));
    EXPECT_EQ(toCp1252(text), all);
    EXPECT_EQ(toCp1252(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
}
