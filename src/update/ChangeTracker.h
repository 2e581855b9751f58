#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "update/ChangeSet.h"
#include "update/ChangeWriter.h"

namespace wendle::update {

// Compares the new rows of FULL OUT with the old ones, each new row as it is stored, so the
// change set costs no pass over either table of its own; each change goes to LAST UPDATE
// CHANGES as it is found.
class ChangeTracker {
public:
    // The old rows first, in table order, their values in fullOutFields() order; then
    // startComparing() with the new document's date, then the new rows.
    void addOld(const database::RowValues& row);
    void startComparing(database::Database& db, const QString& newDate);
    void compare(const database::RowValues& row);
    // The old rows nothing matched become Removed.
    ChangeCounts finish();

private:
    // A text of the old rows, as a place in m_text.
    struct Text {
        uint32_t offset = 0;
        uint32_t length = 0;
    };
    struct OldRow {
        Text number;
        Text issue;
        Text patchClass;
        Text status;
        Text recommended;
        Text replacement;
        Text descriptionLine;
        uint32_t nextSameKey;
        bool matched;
    };
    static constexpr uint32_t kNone = static_cast<uint32_t>(-1);

    Text keep(std::string_view text);
    std::string_view text(Text t) const {
        return std::string_view(m_text).substr(t.offset, t.length);
    }
    // The first old row with the key, or kNone.
    uint32_t find(std::string_view number, std::string_view issue) const;

    QString m_previousDate;
    bool m_summarySeen = false;
    std::optional<ChangeWriter> m_writer;
    // Every old row's texts in one buffer: 25,000 rows cost a few allocations rather than a
    // hundred thousand.
    std::string m_text;
    std::vector<OldRow> m_old;
    std::vector<uint32_t> m_slots;  // open addressing over the keys: a row, or kNone
};

}  // namespace wendle::update
