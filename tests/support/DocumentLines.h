#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace wendle::test {

struct Placed {
    size_t column;  // 1-based
    std::string_view text;
};

// A document line with each text written from its column on, blanks in between.
inline std::string placed(std::initializer_list<Placed> parts) {
    std::string line;
    for (const Placed& p : parts) {
        const size_t end = p.column - 1 + p.text.size();
        if (line.size() < end) {
            line.resize(end, ' ');
        }
        line.replace(p.column - 1, p.text.size(), p.text);
    }
    return line;
}

// Lines joined into document bytes, each followed by the ending.
inline std::string joined(const std::vector<std::string>& lines, std::string_view ending = "\r\n") {
    std::string out;
    for (const std::string& line : lines) {
        out += line;
        out += ending;
    }
    return out;
}

}  // namespace wendle::test
