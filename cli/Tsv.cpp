#include "Tsv.h"

namespace wendle::cli {

QString tsvValue(const QString& value) {
    if (value.isNull()) {
        return QStringLiteral("\\N");
    }
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        default: out += c;
        }
    }
    return out;
}

QString tsvLine(const QStringList& values) {
    QStringList escaped;
    escaped.reserve(values.size());
    for (const QString& v : values) {
        escaped << tsvValue(v);
    }
    return escaped.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

}  // namespace wendle::cli
