/*
 * Turns the register's rows into CSV bytes. csv() builds one line from columnTitles() and then one
 * line per row from rowTexts(), in the given row order. Each field goes through csvField:
 * undecodable bytes are escaped first, then a leading formula character gets an apostrophe, and
 * only then is the field quoted if it needs it. Lines are joined with commas, end in CR LF, and
 * are encoded to UTF-8 once at the end.
 */
#include "switches/SwitchCsv.h"

#include <QStringList>

#include "platform/FileName.h"
#include "switches/SwitchColumns.h"
#include "switches/SwitchRow.h"

using wendle::platform::escapeUndecodableBytes;

namespace wendle::switches {
namespace {

// A spreadsheet takes a cell beginning with one of these for a formula.
bool looksLikeFormula(const QString& text) {
    // An empty field, such as a cell with no value, never gets an apostrophe and stays empty.
    if (text.isEmpty()) {
        return false;
    }
    const QChar c = text.front();
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') ||
           c == QLatin1Char('@') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

QString csvField(const QString& value) {
    QString text = escapeUndecodableBytes(value);
    if (looksLikeFormula(text)) {
        // The apostrophe comes before the quoting test, so "=1,2" becomes "'=1,2", and its comma
        // then makes it quoted.
        text.prepend(QLatin1Char('\''));
    }
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) &&
        !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'))) {
        return text;
    }
    // Each inner quote is doubled and the whole field is enclosed in quotes: a"b is written
    // "a""b".
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

}  // namespace

QByteArray csv(const std::vector<SwitchRow>& rows) {
    const auto line = [](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields) {
            quoted << csvField(f);
        }
        return quoted.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    };
    QString text = line(columnTitles());
    for (const SwitchRow& row : rows) {
        text += line(rowTexts(row));
    }
    return text.toUtf8();
}

}  // namespace wendle::switches
