#pragma once

#include <QStringConverter>
#include <QStringList>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "database/FullOutFields.h"
#include "database/Sqlite.h"

namespace wendle::database {

// The values of one row as UTF-8 in one reused buffer, so a row reaches the engine without
// an allocation or a copy per value.
class RowValues {
public:
    void clear();
    // A null QString is no value; every other text, the empty one included, is a value.
    void add(const QString& value);
    // As a record stores it: an empty text is no value.
    void addStored(const QString& value) { add(value.isEmpty() ? QString() : value); }
    void addNull() { m_values.push_back({kNoValue, 0}); }
    void addUtf8(std::string_view utf8);
    // Windows-1252 bytes, as a record stores them: empty bytes are no value.
    void addStoredCp1252(std::string_view bytes);

    int size() const { return static_cast<int>(m_values.size()); }
    // The value at index, or nothing when it holds no value (or the row is shorter).
    std::optional<std::string_view> at(int index) const;

private:
    static constexpr size_t kNoValue = static_cast<size_t>(-1);
    struct Span {
        size_t offset;
        size_t length;
    };
    std::vector<char> m_bytes;
    size_t m_used = 0;
    std::vector<Span> m_values;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// Appends rows to one table through a single prepared INSERT. A null QString is stored as
// no value; every other text as it is.
class TableWriter {
public:
    TableWriter(Database& db, const QString& tableName, const QStringList& fields);
    void write(const QStringList& values);
    // Values past the row's end are stored as no value.
    void write(const RowValues& values);

private:
    std::unique_ptr<Statement> m_insert;
    int m_fields;
    RowValues m_row;
};

// The values of a record in table order. Empty fields become no value; RECOMMENDED keeps
// its single blank, since a blank there is a value the searches rely on.
QStringList fullOutValues(const PatchRecord& record);
QStringList oldFullOutValues(const OldPatchRecord& record);
void fullOutValues(const PatchRecord& record, RowValues& row);
void oldFullOutValues(const OldPatchRecord& record, RowValues& row);

}  // namespace wendle::database
