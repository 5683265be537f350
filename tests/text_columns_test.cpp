// --help's text layout: prose wrapped within 80 columns at word boundaries, and two-column
// tables whose texts line up whatever the length of their terms.
#include "system/text_columns.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct WrapCase {
    const char* name;
    std::string text;
    std::size_t indent;
    std::vector<std::string> lines;
};

class WrapTextTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTextTest, BreaksBetweenWordsWithinEightyColumns) {
    const WrapCase& c = GetParam();
    const std::string wrapped = WrapText(c.text, c.indent);
    EXPECT_TRUE(wrapped.ends_with('\n'));
    EXPECT_EQ(LinesOf(wrapped), c.lines);
}

const std::string k79(79, 'a');
const std::string k80(80, 'b');
const std::string k90(90, 'c');

INSTANTIATE_TEST_SUITE_P(
    Texts, WrapTextTest,
    ::testing::Values(WrapCase{"Short", "one line", 0, {"one line"}},
                      WrapCase{"ExactlyEighty", k80, 0, {k80}},
                      WrapCase{"WordPastTheEdgeGoesDown", k79 + " b", 0, {k79, "b"}},
                      WrapCase{"SpacesCollapse", "a   b  ", 0, {"a b"}},
                      WrapCase{"LongWordStaysWhole", "x " + k90 + " y", 0, {"x", k90, "y"}},
                      WrapCase{"IndentOnLaterLines", k79 + " next", 4, {k79, "    next"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TextColumns, TextsStartTwoBlanksAfterTheLongestTerm) {
    const TextRow rows[] = {{"F1", "Help"}, {"Ctrl+Shift+R", "Record"}, {"Ctrl+C", "Copy"}};
    EXPECT_EQ(TextColumns(rows),
              "  F1            Help\n"
              "  Ctrl+Shift+R  Record\n"
              "  Ctrl+C        Copy\n");
}

TEST(TextColumns, ALongTermHasItsTextOnTheNextLine) {
    const TextRow rows[] = {{"--a", "short"}, {"--decay N, --riprad N, --disturb N", "the water"}};
    EXPECT_EQ(TextColumns(rows),
              "  --a  short\n"
              "  --decay N, --riprad N, --disturb N\n"
              "       the water\n");
}

TEST(TextColumns, ALongTextWrapsUnderItsColumn) {
    const TextRow rows[] = {{"--record OUT", std::string(60, 'w') + " " + std::string(10, 'z')}};
    EXPECT_EQ(TextColumns(rows), "  --record OUT  " + std::string(60, 'w') + "\n" +
                                     std::string(16, ' ') + std::string(10, 'z') + "\n");
}

}  // namespace
