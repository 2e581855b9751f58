#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace wendle::database {

// The pattern language of the old engine's LIKE: "*" any run, "?" any one character,
// "#" one digit, "[list]" / "[!list]" one character in (not in) the list, with ranges
// such as "a-z"; inside brackets "*", "?" and "#" stand for themselves. Letter case is
// ignored. A "[" without its "]" stands for itself, so a stray bracket typed into a
// search is searched for rather than failing the whole statement.
class JetPattern {
public:
    explicit JetPattern(const QString& pattern);

    bool matches(std::string_view utf8Value) const;
    bool matches(const QString& value) const;
    // A pattern of nothing but "*" admits every value.
    bool matchesEverything() const { return m_everything; }

private:
    struct Range {
        char32_t low;
        char32_t high;
    };
    struct Token {
        enum Kind : unsigned char { Literal, AnyOne, Digit, Star, Class } kind;
        bool negated = false;
        char32_t ch = 0;          // Literal, already folded
        unsigned rangeBegin = 0;  // Class: index into m_ranges
        unsigned rangeEnd = 0;
    };

    bool matchesToken(const Token& token, char32_t c) const;
    template <typename Next>
    bool run(Next next, size_t length) const;

    bool matchesAsciiLiteral(std::string_view value) const;

    std::vector<Token> m_tokens;
    std::vector<Range> m_ranges;
    bool m_everything = false;
    // Most patterns are plain text between two stars ("*RELEASED*") or plain text alone (the
    // Loadpatch lookup). For ASCII text those reduce to a folded substring or equality test.
    enum class Shape { General, Contains, Equals } m_shape = Shape::General;
    std::string m_literal;  // lower-case ASCII, for Contains and Equals
};

// LIKE with the old engine's rules: value matches pattern. The arguments come in the order
// of wlike below. A null value or pattern never matches.
bool jetLike(const QString& pattern, const QString& value);

// The contains test: x occurs in the field. Pattern characters in x keep their meaning.
inline QString containsPattern(const QString& x) { return QLatin1Char('*') + x + QLatin1Char('*'); }

// The condition "the value of the field matches the pattern" for a statement's text: the
// pattern's placeholder and the quoted field, in the order wlike takes them.
QString likeCondition(const QString& placeholder, const QString& quotedField);

// Registers wlike(pattern, value) on the connection: 1 when value matches, 0 otherwise,
// also 0 when either is NULL. The compiled pattern is kept for the whole statement.
void registerJetLike(sqlite3* db);

}  // namespace wendle::database
