#include "Tsv.h"

#include "CliCommand.h"
#include "database/DataSource.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "platform/FileName.h"

namespace wendle::cli {

QString tsvValue(const QString& value) {
    if (value.isNull()) {
        return QStringLiteral("\\N");
    }
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
            case '\\':
                out += QStringLiteral("\\\\");
                break;
            case '\t':
                out += QStringLiteral("\\t");
                break;
            case '\r':
                out += QStringLiteral("\\r");
                break;
            case '\n':
                out += QStringLiteral("\\n");
                break;
            case 0:  // a NUL would end the line for many readers
                out += QStringLiteral("\\0");
                break;
            default:
                out += c;
        }
    }
    // A file name's byte that is not UTF-8, as "\xNN": the backslash above keeps it apart
    // from the same text in a name.
    return escapeUndecodableBytes(out);
}

QString tsvLine(const QStringList& values) {
    QStringList escaped;
    escaped.reserve(values.size());
    for (const QString& v : values) {
        escaped << tsvValue(v);
    }
    return escaped.join(QLatin1Char('\t')) + QLatin1Char('\n');
}

void writeTsv(std::ostream& out, Statement& st) {
    QStringList row;
    for (int c = 0; c < st.columnCount(); ++c) {
        row << st.columnName(c);
    }
    write(out, tsvLine(row));
    while (st.step()) {
        row.clear();
        for (int c = 0; c < st.columnCount(); ++c) {
            row << st.text(c);
        }
        write(out, tsvLine(row));
    }
}

void writeTsv(std::ostream& out, const Database& db, const Query& query) {
    requireTable(db, query.table, query.fields);
    Statement st(db, query.selectSql(QStringLiteral("*")));
    query.bindTo(st);
    writeTsv(out, st);
}

void writeTable(std::ostream& out, const Database& db, const QString& tableName) {
    Statement st(db, QStringLiteral("SELECT * FROM ") + quoteIdentifier(tableName) +
                         QStringLiteral(" ORDER BY rowid"));
    writeTsv(out, st);
}

}  // namespace wendle::cli
