#include "Tsv.h"

#include <algorithm>
#include <string>

#include "CliCommand.h"
#include "database/DataSource.h"
#include "database/Schema.h"
#include "database/Sqlite.h"
#include "platform/FileName.h"

using wendle::database::Database;
using wendle::database::Query;
using wendle::database::quoteIdentifier;
using wendle::database::requireTable;
using wendle::database::Statement;
using wendle::platform::escapeUndecodableBytes;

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

namespace {

// A value as tsvValue() writes it. A value all in ASCII is escaped byte by byte from the
// engine's own bytes, which spares a long answer two conversions per value; any other goes
// through text(), so every value reads exactly as text() gives it.
void appendValue(std::string& line, const Statement& st, int column) {
    const std::optional<std::string_view> value = st.value(column);
    if (!value) {
        line += "\\N";
        return;
    }
    if (std::any_of(value->begin(), value->end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        const QByteArray utf8 = tsvValue(st.text(column)).toUtf8();
        line.append(utf8.constData(), static_cast<size_t>(utf8.size()));
        return;
    }
    for (const char c : *value) {
        switch (c) {
            case '\\':
                line += "\\\\";
                break;
            case '\t':
                line += "\\t";
                break;
            case '\r':
                line += "\\r";
                break;
            case '\n':
                line += "\\n";
                break;
            case '\0':
                line += "\\0";
                break;
            default:
                line += c;
        }
    }
}

}  // namespace

void writeTsv(std::ostream& out, Statement& st) {
    QStringList row;
    for (int c = 0; c < st.columnCount(); ++c) {
        row << st.columnName(c);
    }
    write(out, tsvLine(row));
    std::string lines;
    while (st.step()) {
        for (int c = 0; c < st.columnCount(); ++c) {
            if (c > 0) {
                lines += '\t';
            }
            appendValue(lines, st, c);
        }
        lines += '\n';
        if (lines.size() >= 64 * 1024) {
            out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
            lines.clear();
        }
    }
    out.write(lines.data(), static_cast<std::streamsize>(lines.size()));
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
