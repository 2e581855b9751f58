/*
 * Implements the old engine's LIKE patterns and offers them to SQLite as wlike. The JetPattern
 * constructor compiles a pattern once into tokens and a shared vector of character ranges. When
 * the pattern is plain ASCII text, alone or between two stars, it also keeps a lower-case literal
 * for an equality or substring test. matches() uses that test only for all-ASCII values and
 * otherwise walks the tokens over the value's UTF-8 with run(). wlike keeps the compiled pattern
 * as SQLite auxiliary data while SQLite allows it; jetLike compiles afresh on every call.
 */
#include "database/JetLike.h"

#include <sqlite3.h>

#include <QChar>

namespace wendle::database {
namespace {

// The name statements call the pattern test by.
constexpr char kLikeFunction[] = "wlike";

// Literal tokens and class ranges are stored folded, so each comparison folds the value's
// character the same way. ASCII folds by adding 32 to A–Z, and every other character folds through
// Qt's Unicode case folding.
inline char32_t fold(char32_t c) {
    if (c < 0x80) {
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    }
    return QChar::toCaseFolded(c);
}

// Decodes one code point of UTF-8 at i and advances i; bad bytes decode as themselves.
inline char32_t decodeAt(std::string_view s, size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    char32_t c = 0;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1;
        c = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2;
        c = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3;
        c = b0 & 0x07;
    } else {
        ++i;
        return b0;
    }
    // The continuation bytes sit at i+1 through i+extra. For example, a three-byte lead one place
    // before the end fails here and stands alone.
    if (i + extra >= s.size()) {
        ++i;
        return b0;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return b0;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += 1 + extra;
    return c;
}

}  // namespace

// Reads the pattern left to right; i jumps to a class's closing bracket. A class token holds only
// a begin and end index into m_ranges.
JetPattern::JetPattern(const QString& pattern) {
    const std::u32string cps = pattern.toStdU32String();
    const size_t n = cps.size();
    for (size_t i = 0; i < n; ++i) {
        const char32_t c = cps[i];
        Token t{Token::Literal};
        if (c == U'*') {
            // Runs of stars mean the same as one.
            if (!m_tokens.empty() && m_tokens.back().kind == Token::Star) {
                continue;
            }
            t.kind = Token::Star;
        } else if (c == U'?') {
            t.kind = Token::AnyOne;
        } else if (c == U'#') {
            t.kind = Token::Digit;
        } else if (c == U'[') {
            // The search steps over a leading '!', so "[!]" closes at its own ']' and becomes a
            // negated empty class, which matches any one character.
            size_t close = i + 1;
            if (close < n && cps[close] == U'!') {
                ++close;
            }
            while (close < n && cps[close] != U']') {
                ++close;
            }
            // With no ']' after it, the '[' becomes a literal and i stays put, so the rest, '!'
            // included, is read as ordinary characters.
            if (close >= n) {
                t.ch = fold(c);  // unclosed: a literal bracket
            } else {
                size_t j = i + 1;
                t.kind = Token::Class;
                if (j < close && cps[j] == U'!') {
                    t.negated = true;
                    ++j;
                }
                t.rangeBegin = static_cast<unsigned>(m_ranges.size());
                while (j < close) {
                    char32_t low = cps[j];
                    char32_t high = low;
                    // A '-' makes a range only with a character on each side before ']'. In "[a-]"
                    // the class holds 'a' and '-'.
                    if (j + 2 < close && cps[j + 1] == U'-') {
                        high = cps[j + 2];
                        j += 3;
                    } else {
                        ++j;
                    }
                    m_ranges.push_back({fold(low), fold(high)});
                    // Keep the unfolded range too so "[A-Z]" and "[a-z]" both cover letters.
                    m_ranges.push_back({low, high});
                }
                t.rangeEnd = static_cast<unsigned>(m_ranges.size());
                i = close;
                // "[]" stands for no character at all.
                if (t.rangeBegin == t.rangeEnd && !t.negated) {
                    continue;
                }
            }
        } else {
            t.ch = fold(c);
        }
        m_tokens.push_back(t);
    }
    // Runs of stars have already collapsed, so "***" also counts as everything. The empty pattern
    // does not; it takes the Equals shape and matches only an empty value.
    m_everything = m_tokens.size() == 1 && m_tokens[0].kind == Token::Star;

    const size_t count = m_tokens.size();
    // Because star runs collapse, a Contains pattern always has a literal between its stars, so
    // m_literal[0] exists.
    const bool stars =
        count >= 2 && m_tokens.front().kind == Token::Star && m_tokens.back().kind == Token::Star;
    const size_t begin = stars ? 1 : 0;
    const size_t end = stars ? count - 1 : count;
    bool literal = !m_everything;
    for (size_t i = begin; i < end && literal; ++i) {
        // Example: "*Released*" gives Contains with "released", and "ab?" stays General.
        literal = m_tokens[i].kind == Token::Literal && m_tokens[i].ch < 0x80;
    }
    if (literal) {
        for (size_t i = begin; i < end; ++i) {
            m_literal.push_back(static_cast<char>(m_tokens[i].ch));
        }
        m_shape = stars ? Shape::Contains : Shape::Equals;
    }
}

namespace {

inline unsigned char lowerAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

}  // namespace

// Only called for ASCII values: a non-ASCII character may fold onto an ASCII one.
bool JetPattern::matchesAsciiLiteral(std::string_view value) const {
    const size_t m = m_literal.size();
    const size_t n = value.size();
    if (m_shape == Shape::Equals) {
        if (n != m) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            if (lowerAscii(static_cast<unsigned char>(value[i])) !=
                static_cast<unsigned char>(m_literal[i])) {
                return false;
            }
        }
        return true;
    }
    if (m > n) {
        return false;
    }
    const auto first = static_cast<unsigned char>(m_literal[0]);
    // Tries every start that leaves room for the literal. Example: "rel" in "PreRelease" fails at
    // index 1 ("rer") and matches at index 3.
    for (size_t i = 0; i + m <= n; ++i) {
        if (lowerAscii(static_cast<unsigned char>(value[i])) != first) {
            continue;
        }
        size_t k = 1;
        while (k < m && lowerAscii(static_cast<unsigned char>(value[i + k])) ==
                            static_cast<unsigned char>(m_literal[k])) {
            ++k;
        }
        if (k == m) {
            return true;
        }
    }
    return false;
}

// '#' accepts only ASCII digits. A class accepts c when its folded or raw form lies in any range,
// so "[A-Z]" takes 'q' and 'Q' alike. The test is inverted for "[!...]".
bool JetPattern::matchesToken(const Token& token, char32_t c) const {
    switch (token.kind) {
        case Token::Literal:
            return fold(c) == token.ch;
        case Token::AnyOne:
            return true;
        case Token::Digit:
            return c >= U'0' && c <= U'9';
        case Token::Class: {
            const char32_t f = fold(c);
            bool in = false;
            for (unsigned r = token.rangeBegin; r < token.rangeEnd && !in; ++r) {
                const Range& range = m_ranges[r];
                in = (f >= range.low && f <= range.high) || (c >= range.low && c <= range.high);
            }
            return in != token.negated;
        }
        case Token::Star:
            break;
    }
    return false;
}

// Classic wildcard walk with one back-track point: only "*" has a variable length, so
// retrying from the last star is enough. next(pos) decodes the character at pos.
template <typename Next>
bool JetPattern::run(Next next, size_t length) const {
    // p indexes tokens and v is a byte offset into the value. starP is the last star seen, and
    // starV is where that star's share of the value currently ends.
    const size_t m = m_tokens.size();
    size_t p = 0;
    size_t v = 0;
    size_t starP = SIZE_MAX;
    size_t starV = 0;
    while (v < length) {
        if (p < m && m_tokens[p].kind == Token::Star) {
            starP = p++;
            starV = v;
            continue;
        }
        size_t after = v;
        const char32_t c = next(after);
        if (p < m && matchesToken(m_tokens[p], c)) {
            ++p;
            v = after;
            continue;
        }
        if (starP == SIZE_MAX) {
            return false;
        }
        // Let the last star take one more character and retry the tokens after it. Example: "*ab"
        // against "aab" fails 'b' on the second 'a', then retries from offset 1 and matches.
        p = starP + 1;
        size_t skip = starV;
        next(skip);
        starV = skip;
        v = starV;
    }
    // The value is used up, and only trailing stars, which match nothing, may remain.
    while (p < m && m_tokens[p].kind == Token::Star) {
        ++p;
    }
    return p == m;
}

bool JetPattern::matches(std::string_view utf8Value) const {
    if (m_everything) {
        return true;
    }
    if (m_shape != Shape::General) {
        bool ascii = true;
        for (char c : utf8Value) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            return matchesAsciiLiteral(utf8Value);
        }
    }
    return run([utf8Value](size_t& i) { return decodeAt(utf8Value, i); }, utf8Value.size());
}

bool JetPattern::matches(const QString& value) const {
    // A null QString never matches. An empty one goes on, so it matches "*" or "".
    if (value.isNull()) {
        return false;
    }
    const QByteArray utf8 = value.toUtf8();
    return matches(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
}

bool jetLike(const QString& pattern, const QString& value) {
    if (pattern.isNull()) {
        return false;  // as in the engine, where no value never matches
    }
    return JetPattern(pattern).matches(value);
}

namespace {

// argv[0] is the pattern and argv[1] the value. Numbers and other non-text arguments are matched
// as their text from sqlite3_value_text.
void wlike(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_int(ctx, 0);
        return;
    }
    // SQLite keeps auxiliary data on argument 0 across rows while that argument stays the same, so
    // the pattern is compiled at the first such row.
    auto* pattern = static_cast<JetPattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        // sqlite3_value_text comes before sqlite3_value_bytes so the count is that of the UTF-8
        // text just produced.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        const int n = sqlite3_value_bytes(argv[0]);
        pattern = new JetPattern(QString::fromUtf8(p, n));
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* d) { delete static_cast<JetPattern*>(d); });
        // set_auxdata may have freed it at once when it cannot be kept; fetch again.
        auto* kept = static_cast<JetPattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!kept) {
            JetPattern once(QString::fromUtf8(p, n));
            const auto* v = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
            sqlite3_result_int(
                ctx, once.matches(std::string_view(v, sqlite3_value_bytes(argv[1]))) ? 1 : 0);
            return;
        }
        pattern = kept;
    }
    if (pattern->matchesEverything()) {
        sqlite3_result_int(ctx, 1);
        return;
    }
    const auto* v = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    const int n = sqlite3_value_bytes(argv[1]);
    sqlite3_result_int(ctx, pattern->matches(std::string_view(v, static_cast<size_t>(n))) ? 1 : 0);
}

}  // namespace

// Example: ":p" and "\"Name\"" give wlike(:p, "Name").
QString likeCondition(const QString& placeholder, const QString& quotedField) {
    return QLatin1String(kLikeFunction) + QLatin1Char('(') + placeholder + QStringLiteral(", ") +
           quotedField + QLatin1Char(')');
}

// Takes two arguments as UTF-8. It is marked deterministic, so SQLite may treat equal inputs as
// giving equal results.
void registerJetLike(sqlite3* db) {
    sqlite3_create_function_v2(db, kLikeFunction, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               wlike, nullptr, nullptr, nullptr);
}

}  // namespace wendle::database
