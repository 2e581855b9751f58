/*
 * Adds searchable words for '#' and '*' to stored descriptions, and turns a search answer made
 * only of such characters into the same words, so both sides meet on plain text.
 */
#include "database/WildcardTokens.h"

namespace wendle::database {

QString appendWildcardTokens(const QString& description) {
    // The limit is checked on the input, so the appended words can take the result past it.
    if (description.size() >= kWildcardTokenLimit) {
        return description;
    }
    QString out = description;
    // Longer runs are tested first, so "###" yields only " HashHashHash". For example, "dial *21#
    // now" becomes "dial *21# now Hash Star".
    if (out.contains(QLatin1String("###"))) {
        out += QLatin1String(" HashHashHash");
    } else if (out.contains(QLatin1String("##"))) {
        out += QLatin1String(" HashHash");
    } else if (out.contains(QLatin1Char('#'))) {
        out += QLatin1String(" Hash");
    }
    if (out.contains(QLatin1String("***"))) {
        out += QLatin1String(" StarStarStar");
    } else if (out.contains(QLatin1String("**"))) {
        out += QLatin1String(" StarStar");
    } else if (out.contains(QLatin1Char('*'))) {
        out += QLatin1String(" Star");
    }
    return out;
}

QString replaceSearchToken(const QString& answer) {
    static const struct {
        QLatin1String token;
        QLatin1String word;
    } kWords[] = {
        {QLatin1String("#"), QLatin1String("Hash")},
        {QLatin1String("##"), QLatin1String("HashHash")},
        {QLatin1String("###"), QLatin1String("HashHashHash")},
        {QLatin1String("*"), QLatin1String("Star")},
        {QLatin1String("**"), QLatin1String("StarStar")},
        {QLatin1String("***"), QLatin1String("StarStarStar")},
    };
    for (const auto& w : kWords) {
        if (answer == w.token) {
            return w.word;
        }
    }
    return answer;
}

}  // namespace wendle::database
