#pragma once

#include <string>
#include <vector>

#include "support/DocumentLines.h"

namespace wendle::test {

// Patch entries of a patch document, as the update reads them.
struct Entry {
    std::string number;
    std::string issue = "1";
    std::string status = "RELEASED";
    std::string recommended = " ";
    std::string replacement = "";  // line 2 from column 18; stored for OBSOLETE, S/C, W/D
    std::string description = "Fault";
};

// The column each status word must start at to be recognised.
inline size_t statusColumn(const std::string& status) {
    if (status == "S/C" || status == "W/D" || status == "n/i" || status == "n/r") {
        return 11;
    }
    return status == "EXPORT" || status == "EX-LIM" ? 10 : 9;
}

inline std::vector<std::string> entryLines(const std::vector<Entry>& entries) {
    std::vector<std::string> lines;
    for (const Entry& e : entries) {
        lines.push_back(placed(
            {{2, e.number}, {statusColumn(e.status), e.status}, {56, "ACD"}, {88, e.description}}));
        lines.push_back(
            placed({{1, e.recommended}, {8, "----"}, {13, "----"}, {18, e.replacement}}));
        lines.push_back(placed({{3, e.issue}, {6, "A"}, {8, "----"}, {13, "----"}}));
        lines.push_back("");
    }
    return lines;
}

inline std::string document(const std::string& date, const std::vector<Entry>& entries) {
    std::vector<std::string> lines{placed({{1, "NYVO 501"}, {12, date}})};
    for (std::string& line : entryLines(entries)) {
        lines.push_back(std::move(line));
    }
    return joined(lines);
}

}  // namespace wendle::test
