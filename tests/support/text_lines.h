// Lines of text files that tests read back, whatever their line ends.
#pragma once

#include <set>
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

// The text's lines, without their ends, each once; empty lines left out.
inline std::set<std::string> LineSet(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.insert(line);
    }
    return lines;
}
