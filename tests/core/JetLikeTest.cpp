/*
 * Checks jetLike, the Jet-style LIKE match that takes the pattern first and the value second, and
 * the wlike SQL function, which must give the same answers. The pattern table covers * for any
 * run, ? for one character, # for a digit, bracket lists with ranges and ! for negation, and case
 * folding that includes non-ASCII letters. It also covers quotes and unclosed brackets. The engine
 * tests pin down NULL handling and what containsPattern builds from a search text.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/JetLike.h"
#include "database/Sqlite.h"

using namespace wendle;
using namespace wendle::database;

namespace {

struct LikeCase {
    const char* value;
    const char* pattern;
    bool matches;
};

}  // namespace

TEST(JetLike, PatternTable) {
    // The table lists the value before the pattern, the reverse of jetLike's argument order; the
    // loop swaps them. A dash first or last inside brackets is literal, as "[-a]" and "[a-c-]"
    // show, and a bracket that never closes matches a plain "[".
    const LikeCase cases[] = {
        // plain text and letter case
        {"abc", "abc", true},
        {"ABC", "abc", true},
        {"abc", "ab", false},
        {"", "", true},
        {"a", "", false},
        // * any run, including none
        {"abc", "*", true},
        {"", "*", true},
        {"abc", "a*", true},
        {"abc", "*c", true},
        {"abc", "*b*", true},
        {"abc", "*d*", false},
        {"aXbXc", "a*b*c", true},
        {"aXbXd", "a*b*c", false},
        {"mississippi", "*iss*ppi", true},
        // ? exactly one character
        {"abc", "a?c", true},
        {"ac", "a?c", false},
        {"abbc", "a?c", false},
        // # one digit only
        {"a1c", "a#c", true},
        {"abc", "a#c", false},
        {"12", "##", true},
        {"1", "##", false},
        // lists, ranges and negation
        {"b", "[abc]", true},
        {"B", "[abc]", true},
        {"d", "[abc]", false},
        {"m", "[a-z]", true},
        {"M", "[a-z]", true},
        {"5", "[a-z]", false},
        {"5", "[!a-z]", true},
        {"m", "[!a-z]", false},
        {"x7", "x[0-9]", true},
        {"-", "[-a]", true},
        {"b", "[a-c-]", true},
        // bracketed wildcards stand for themselves
        {"a*b", "a[*]b", true},
        {"axb", "a[*]b", false},
        {"#1", "[#]#", true},
        {"a?", "a[?]", true},
        {"ab", "a[?]", false},
        // an unclosed bracket is an ordinary character
        {"a[b", "a[b", true},
        {"a[bc", "*[b*", true},
        {"abc", "a[b", false},
        // quotes are ordinary characters
        {"it's", "*'*", true},
        {"say \"hi\"", "*\"hi\"*", true},
        {"its", "*'*", false},
        // non-ASCII letters fold too
        {"Umsätze", "*SÄTZE", true},
        {"caf\xc3\xa9", "CAF?", true},
    };
    for (const LikeCase& c : cases) {
        EXPECT_EQ(jetLike(QString::fromUtf8(c.pattern), QString::fromUtf8(c.value)), c.matches)
            << "value '" << c.value << "' pattern '" << c.pattern << "'";
    }
}

// A null QString is a missing value and fails even "*", while an empty string matches it.
TEST(JetLike, NullValueNeverMatches) {
    EXPECT_FALSE(jetLike(QStringLiteral("*"), QString()));
    EXPECT_TRUE(jetLike(QStringLiteral("*"), QStringLiteral("")));
}

// The function and the SQL function take pattern and value in the same order and agree.
TEST(JetLike, FunctionAndEngineTakeTheSameArguments) {
    QTemporaryDir dir;
    // Each test uses a new database file inside its own temporary directory, which is removed when
    // dir goes out of scope.
    Database db(dir.filePath(QStringLiteral("t.db")), QStringLiteral("k"), Database::Mode::Create);
    struct Case {
        QString pattern;
        QString value;
        bool matches;
    };
    // The swapped pairs prove the argument order: pattern "a*" matches value "abc", but pattern
    // "abc" does not match value "a*". A null pattern matches nothing either.
    const std::vector<Case> cases = {
        {QStringLiteral("a*"), QStringLiteral("abc"), true},
        {QStringLiteral("abc"), QStringLiteral("a*"), false},
        {QStringLiteral("#"), QStringLiteral("7"), true},
        {QStringLiteral("7"), QStringLiteral("#"), false},
        {QStringLiteral("*"), QString(), false},
        {QString(), QStringLiteral("x"), false},
    };
    for (const Case& c : cases) {
        Statement st(db, "SELECT wlike(?1, ?2)");
        st.bindOptional(1, c.pattern);
        st.bindOptional(2, c.value);
        ASSERT_TRUE(st.step());
        // wlike returns an integer, and any non-zero value counts as a match.
        EXPECT_EQ(st.int64(0) != 0, c.matches) << c.pattern.toStdString();
        EXPECT_EQ(jetLike(c.pattern, c.value), c.matches) << c.pattern.toStdString();
    }
}

TEST(JetLike, ContainsTestInTheEngine) {
    QTemporaryDir dir;
    Database db(dir.filePath(QStringLiteral("t.db")), QStringLiteral("k"), Database::Mode::Create);
    db.exec("CREATE TABLE t (id INTEGER, v TEXT)");
    // Row 2 holds NULL and row 3 an empty text, so the empty search text shows that NULL is left
    // out while an empty value is kept.
    db.exec(
        "INSERT INTO t VALUES (1, 'Fault in CALL'), (2, NULL), (3, ''), (4, 'no match'),"
        " (5, 'it''s #5')");
    struct Case {
        QString x;
        std::vector<int> ids;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("call"), {1}},
        {QStringLiteral(""), {1, 3, 4, 5}},  // empty x admits every value, never NULL
        {QStringLiteral("'"), {5}},          // a quote is part of the value
        {QStringLiteral("#"), {5}},          // '#' keeps its meaning: any digit
        {QStringLiteral("' OR 1=1 --"), {}},
        {QStringLiteral("n?"), {1, 4}},
    };
    for (const Case& c : cases) {
        Statement st(db, "SELECT id FROM t WHERE wlike(?1, v) ORDER BY id");
        // containsPattern turns the search text into a pattern that matches it anywhere in the
        // value. The text is bound as a parameter, so "' OR 1=1 --" is only a pattern and matches
        // no row. Wildcards in it keep their meaning: "n?" matches "in CALL" and "no".
        st.bind(1, containsPattern(c.x));
        std::vector<int> got;
        while (st.step()) {
            got.push_back(static_cast<int>(st.int64(0)));
        }
        EXPECT_EQ(got, c.ids) << c.x.toStdString();
    }
}
