/*
 * Builds the firmware window's queries from one base, firmwareTableQuery, which names the Find
 * fields as needed. The card and Find queries add a where clause and, for most, an order to it.
 * The file also maps Cards menu captions to indexes, scales the column widths and words the read
 * failure box.
 */
#include "firmware/FirmwareQueries.h"

#include <array>

#include "database/Schema.h"

using wendle::database::CardEntry;
using wendle::database::Query;
namespace field = wendle::database::field;
namespace table = wendle::database::table;

namespace wendle::firmware {
namespace {

// Ordering text appends a case-insensitive collation to the field's expression, so "cpu" and "CPU"
// sort together.
QString byText(Query& q, const QString& fieldName) {
    return q.field(fieldName) + QStringLiteral(" COLLATE NOCASE");
}

// What Find searches, in its order; the window needs them all from the start.
QStringList findFields() {
    return {field::Card, field::PwaCode,     field::FirmwareName,   field::FirmVersion,
            field::Prom, field::PromVersion, field::ReasonForChange};
}

// Width factors in tenths, columns 0 to 9; 0 hides a column.
constexpr std::array<int, kFirmwareGridColumns> kWidthTenths{19, 15, 15, 15, 23, 14, 0, 10, 0, 100};

}  // namespace

QString allCardsCaption() { return QStringLiteral("ALL"); }

Query firmwareTableQuery() {
    Query q = Query::wholeTable(table::Firmware);
    q.need(findFields());
    return q;
}

Query firmwareCardQuery(const std::vector<CardEntry>& cards, int index) {
    Query q = firmwareTableQuery();
    if (index == kAllCardsIndex) {
        q.where = q.contains(QString(), field::Card);
        q.orderBy = byText(q, field::Card);
        return q;
    }
    q.where = q.contains(cards.at(static_cast<size_t>(index)).pattern, field::Card);
    // Entries 0 to 2 get no orderBy, so their rows come in whatever order the database returns
    // them.
    if (index >= kUnsortedCardEntries) {
        q.orderBy = byText(q, field::PwaCode);
    }
    return q;
}

Query firmwareFindQuery(const QString& answer) {
    Query q = firmwareTableQuery();
    q.where = q.containsInAny(answer, findFields());
    q.orderBy = byText(q, field::PwaCode);
    return q;
}

std::optional<int> cardIndexOf(const std::vector<CardEntry>& cards, const QString& caption) {
    // Only the first 16 entries are searched, and card captions are checked before "ALL", so a
    // card captioned "All" takes precedence over the ALL item.
    for (size_t i = 0; i < cards.size() && i < kCardEntryCount; ++i) {
        if (cards[i].caption.compare(caption, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    if (caption.compare(allCardsCaption(), Qt::CaseInsensitive) == 0) {
        return kAllCardsIndex;
    }
    return std::nullopt;
}

int firmwareColumnWidth(int column, int widthBefore) {
    if (column < 0 || column >= kFirmwareGridColumns) {
        return widthBefore;  // laid out for ten columns; any others keep their width
    }
    // The product is widened to long long before dividing. With 975 and factor 19 the product is
    // 18525: whole 1852, rest 5, and 1852 is even, so it stays. With 13 and 15 the product is 195:
    // whole 19, rest 5, and 19 is odd, so it becomes 20.
    const long long product = static_cast<long long>(widthBefore) * kWidthTenths[column];
    long long whole = product / 10;
    const long long rest = product % 10;
    if (rest > 5 || (rest == 5 && whole % 2 != 0)) {
        ++whole;
    }
    return static_cast<int>(whole);
}

QString firmwareFailureText(int code, const QString& message) {
    return QStringLiteral("The firmware table %1 could not be read.\r\n\r\nERROR #%2: %3")
        .arg(table::Firmware, QString::number(code), message);
}

}  // namespace wendle::firmware
