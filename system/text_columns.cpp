// Laying out --help's text within 80 columns.
#include "system/text_columns.h"

#include <algorithm>

namespace {

constexpr std::size_t kRowIndent = 2;
constexpr std::size_t kColumnGap = 2;
// A term longer than this has its text on a line of its own, so one long term does not push
// every other row's text far to the right.
constexpr std::size_t kWidestTerm = 18;

// The words of the text from column `start` on, lines after the first starting at `indent`.
std::string Wrap(const std::string& text, std::size_t start, std::size_t indent) {
    std::string wrapped;
    std::size_t column = start;
    bool lineEmpty = true;
    for (std::size_t at = text.find_first_not_of(' '); at != std::string::npos;
         at = text.find_first_not_of(' ', at)) {
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::size_t length = end - at;
        if (!lineEmpty && column + 1 + length > kTerminalColumns) {
            wrapped += '\n' + std::string(indent, ' ');
            column = indent;
            lineEmpty = true;
        }
        if (!lineEmpty) {
            wrapped += ' ';
            ++column;
        }
        wrapped.append(text, at, length);
        column += length;
        lineEmpty = false;
        at = end;
    }
    return wrapped + '\n';
}

}  // namespace

std::string WrapText(const std::string& text, std::size_t indent) {
    return Wrap(text, 0, indent);
}

std::string TextColumns(std::span<const TextRow> rows) {
    std::size_t widest = 0;
    for (const TextRow& row : rows) {
        if (row.term.size() <= kWidestTerm) widest = std::max(widest, row.term.size());
    }
    const std::size_t column = kRowIndent + widest + kColumnGap;
    std::string text;
    for (const TextRow& row : rows) {
        std::string line = std::string(kRowIndent, ' ') + row.term;
        if (line.size() + kColumnGap > column) {
            text += line + '\n';
            line.clear();
        }
        line.resize(column, ' ');
        text += line + Wrap(row.text, column, column);
    }
    return text;
}
