/*
 * Checks the two wildcard helpers against fixed input and output pairs. appendWildcardTokens adds
 * words for runs of '#' and '*' to a stored description, and replaceSearchToken turns a whole
 * answer made only of such a run into its word.
 */
#include <gtest/gtest.h>

#include "database/WildcardTokens.h"

using namespace wendle;
using namespace wendle::database;

// At most one word is added for '#', then one for '*'. The longest run picks the word, and longer
// runs still give three, so "Four ####" gets HashHashHash. Text with neither character, or empty
// text, comes back unchanged.
TEST(WildcardTokens, AppendsOneHashWordThenOneStarWord) {
    struct Case {
        const char* description;
        const char* stored;
    };
    const Case cases[] = {
        {"Fault on trunk #3", "Fault on trunk #3 Hash"},
        {"Dial ##5 then *", "Dial ##5 then * HashHash Star"},
        {"Code *** only", "Code *** only StarStarStar"},
        {"Four #### in a row", "Four #### in a row HashHashHash"},
        {"Split # and ## and ###", "Split # and ## and ### HashHashHash"},
        {"Two ** then *", "Two ** then * StarStar"},
        {"# * mixed", "# * mixed Hash Star"},
        {"Neither character", "Neither character"},
        {"", ""},
        {"#", "# Hash"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appendWildcardTokens(QString::fromLatin1(c.description)),
                  QString::fromLatin1(c.stored))
            << c.description;
    }
}

TEST(WildcardTokens, LongDescriptionsGetNoWords) {
    // 238 letters plus "#*" make 240 characters. At that length nothing is added, while the
    // 239-character tail still gets " Hash Star".
    const QString just = QString(238, QLatin1Char('a')) + QLatin1String("#*");
    ASSERT_EQ(just.size(), 240);
    EXPECT_EQ(appendWildcardTokens(just), just);
    const QString under = just.mid(1);
    EXPECT_EQ(appendWildcardTokens(under), under + QLatin1String(" Hash Star"));
}

TEST(WildcardTokens, SearchReplacesOnlyTheExactTokens) {
    struct Case {
        const char* answer;
        const char* search;
    };
    const Case cases[] = {
        {"#", "Hash"},    {"##", "HashHash"}, {"###", "HashHashHash"},
        {"*", "Star"},    {"**", "StarStar"}, {"***", "StarStarStar"},
        {"####", "####"}, {"****", "****"},   {" #", " #"},
        {"# ", "# "},     {"#*", "#*"},       {"abc#", "abc#"},
        {"", ""},         {"Hash", "Hash"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(replaceSearchToken(QString::fromLatin1(c.answer)), QString::fromLatin1(c.search))
            << '"' << c.answer << '"';
    }
}
