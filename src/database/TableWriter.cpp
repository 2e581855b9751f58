/*
 * Fills a reused UTF-8 row buffer (RowValues) and hands it to one prepared INSERT (TableWriter),
 * so once the buffers have grown, rows reach the database without an allocation per value. Values
 * live as offset and length pairs over one byte vector. at() turns a pair back into a view, and
 * write() binds those views to numbered parameters, steps, and resets at once. The fullOutValues
 * helpers lay out a patch record's fields and then its level cells in table order, either as a
 * QStringList or straight into a RowValues.
 */
#include "database/TableWriter.h"

#include <algorithm>

#include "database/PatchRecord.h"
#include "database/Schema.h"
#include "platform/Cp1252.h"

using wendle::platform::fromCp1252;

namespace wendle::database {

// Keeps the byte vector's capacity and drops only the used count and the spans, so the next row is
// written over the same storage.
void RowValues::clear() {
    m_used = 0;
    m_values.clear();
}

void RowValues::add(const QString& value) {
    if (value.isNull()) {
        addNull();
        return;
    }
    // requiredSpace gives the most bytes the encoder can produce for this many UTF-16 units, so
    // the buffer is grown once before encoding and never checked during it.
    const size_t room = static_cast<size_t>(m_utf8.requiredSpace(value.size()));
    // Always some room, so even an empty text points somewhere: a null pointer would bind as
    // no value.
    if (m_bytes.size() <= m_used + room) {
        // Growth doubles the needed size, with 4096 as the floor: with 4000 bytes used and room
        // 300, a 4096-byte buffer becomes 8600. Resizing may move the storage, which is why spans
        // keep offsets and not pointers.
        m_bytes.resize(std::max<size_t>(2 * (m_used + room), 4096));
    }
    char* begin = m_bytes.data() + m_used;
    const char* end = m_utf8.appendToBuffer(begin, value);
    // The length counted as used is what the encoder actually wrote, usually less than room.
    const auto length = static_cast<size_t>(end - begin);
    m_values.push_back({m_used, length});
    m_used += length;
}

void RowValues::addUtf8(std::string_view utf8) {
    // The +1 leaves the buffer strictly larger than the used bytes, as in add(), so even an empty
    // view gets a span inside the storage.
    if (m_bytes.size() <= m_used + utf8.size()) {
        m_bytes.resize(std::max<size_t>(2 * (m_used + utf8.size() + 1), 4096));
    }
    std::copy(utf8.begin(), utf8.end(), m_bytes.begin() + static_cast<ptrdiff_t>(m_used));
    m_values.push_back({m_used, utf8.size()});
    m_used += utf8.size();
}

// Empty bytes become no value before any decoding is done. Pure ASCII is copied without passing
// through a QString, and only text with a byte at 0x80 or above goes through fromCp1252 and add().
void RowValues::addStoredCp1252(std::string_view bytes) {
    if (bytes.empty()) {
        addNull();
    } else if (std::all_of(bytes.begin(), bytes.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        addUtf8(bytes);  // the two agree on every byte below 0x80
    } else {
        add(fromCp1252(bytes));
    }
}

// An index outside the row and a span marked kNoValue both give nullopt, so write() binds NULL for
// a short row just as for a missing value.
std::optional<std::string_view> RowValues::at(int index) const {
    if (index < 0 || index >= size()) {
        return std::nullopt;
    }
    const Span& span = m_values[static_cast<size_t>(index)];
    if (span.offset == kNoValue) {
        return std::nullopt;
    }
    return std::string_view(m_bytes.data() + span.offset, span.length);
}

TableWriter::TableWriter(Database& db, const QString& tableName, const QStringList& fields)
    : m_fields(static_cast<int>(fields.size())) {
    QStringList columns;
    QStringList marks;
    for (int i = 0; i < m_fields; ++i) {
        columns << quoteIdentifier(fields.at(i));
        marks << QStringLiteral("?%1").arg(i + 1);
    }
    const QString sql = QStringLiteral("INSERT INTO ") + quoteIdentifier(tableName) +
                        QStringLiteral(" (") + columns.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + marks.join(QStringLiteral(", ")) +
                        QLatin1Char(')');
    m_insert = std::make_unique<Statement>(db, sql);
}

void TableWriter::write(const QStringList& values) {
    // Values beyond the field count are added to the row but never bound. With fewer values than
    // fields, the remaining fields get NULL.
    m_row.clear();
    for (const QString& v : values) {
        m_row.add(v);
    }
    write(m_row);
}

void TableWriter::write(const RowValues& values) {
    // Every parameter is bound on every row, so nothing of the row before can remain.
    for (int i = 0; i < m_fields; ++i) {
        if (const auto value = values.at(i)) {
            // The bound view points into the values' buffer. The reset below runs before this
            // method returns, so the caller may refill values afterwards.
            m_insert->bindStatic(i + 1, *value);
        } else {
            m_insert->bindNull(i + 1);
        }
    }
    // Reset at once, whatever the step gave: the statement then holds no pointer into a
    // buffer the caller is about to reuse.
    struct ResetAfter {
        Statement& st;
        // The destructor also runs when step() throws, so the reset happens on a failed write too.
        ~ResetAfter() { st.reset(); }
    } resetAfter{*m_insert};
    m_insert->step();
}

namespace {

// An empty text becomes a null QString, which the writers store as no value. A single blank is not
// empty, so it stays a value.
QString stored(const QString& text) { return text.isEmpty() ? QString() : text; }

}  // namespace

// Fields come from kFullOutPatchFields through pointers to members, followed by one value per
// level cell, so the list follows the table's column order.
QStringList fullOutValues(const PatchRecord& r) {
    QStringList v;
    for (const auto& field : kFullOutPatchFields) {
        v << stored(r.*field.member);
    }
    for (const QString& cell : r.levels) {
        v << stored(cell);
    }
    return v;
}

// Same as fullOutValues, using the old record's field table and levels.
QStringList oldFullOutValues(const OldPatchRecord& r) {
    QStringList v;
    for (const auto& field : kOldFullOutPatchFields) {
        v << stored(r.*field.member);
    }
    for (const QString& cell : r.levels) {
        v << stored(cell);
    }
    return v;
}

// Same order and the same empty-to-no-value rule as the list form, written straight into row after
// clearing it.
void fullOutValues(const PatchRecord& r, RowValues& row) {
    row.clear();
    for (const auto& field : kFullOutPatchFields) {
        row.addStored(r.*field.member);
    }
    for (const QString& cell : r.levels) {
        row.addStored(cell);
    }
}

void oldFullOutValues(const OldPatchRecord& r, RowValues& row) {
    row.clear();
    for (const auto& field : kOldFullOutPatchFields) {
        row.addStored(r.*field.member);
    }
    for (const QString& cell : r.levels) {
        row.addStored(cell);
    }
}

}  // namespace wendle::database
