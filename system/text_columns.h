// Text for a terminal of 80 columns, as --help prints it: prose wrapped at word boundaries,
// and a table of terms (an option, a key) beside what they do, the second column lined up.
#pragma once

#include <span>
#include <string>

inline constexpr std::size_t kTerminalColumns = 80;

// One line of a two-column table: "--seconds S" and "the clip's length (10)".
struct TextRow {
    std::string term;
    std::string text;
};

// The text wrapped within the terminal's columns, every line after the first indented by
// `indent` blanks; a word longer than a line stays whole. Ends with a newline.
std::string WrapText(const std::string& text, std::size_t indent = 0);
// The rows indented by two blanks, each text starting in one column two blanks after the
// longest term that fits (a longer term has its text on the next line), wrapped within the
// terminal's columns.
std::string TextColumns(std::span<const TextRow> rows);
