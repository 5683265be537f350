// Lines of text files that tests read back, whatever their line ends.
#pragma once

#include <sstream>
#include <string>

// True when one line of the text, without its "\n" or "\r\n", is exactly `wanted`.
inline bool HasLine(const std::string& text, const std::string& wanted) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == wanted) return true;
    }
    return false;
}
