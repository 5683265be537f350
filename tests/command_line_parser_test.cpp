// Reading a command line before the windowing layer starts: the program's options with their
// values in order, Qt's own passed over, the rest as given.
#include "platform/command_line_parser.h"

#include <gtest/gtest.h>

namespace {

// Runs ParseArguments on each row and flattens the options found and the positional words into
// strings joined by "|", so one comparison checks content and order together. The two options
// differ on purpose: help is a flag with a short name, while record takes a value and has no short
// name.
constexpr ProgramOption kOptions[] = {{"h", "help", false}, {nullptr, "record", true}};

struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    std::string found;  // "name=value" of each option found, in order, joined by "|"
    std::string positional;
    std::string mistake;
};

class ParseArgumentsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseArgumentsTest, TellsOptionsValuesAndArgumentsApart) {
    const ParseCase& c = GetParam();
    const ParsedArguments parsed = ParseArguments(c.arguments, kOptions);
    std::string found;
    for (const FoundOption& option : parsed.options) {
        found += (found.empty() ? "" : "|") + option.name + "=" + option.value;
    }
    std::string positional;
    for (const std::string& word : parsed.positional) {
        positional += (positional.empty() ? "" : "|") + word;
    }
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(positional, c.positional);
    EXPECT_EQ(parsed.mistake, c.mistake);
}

// The "--help" after "-platform" is swallowed as that option's value, so no help is found. After
// "--" even "-h" is positional. A short name is reported by its long one, so "-h" gives "help=".
// An option whose value is missing is still listed, with an empty value, next to the mistake.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseArgumentsTest,
    ::testing::Values(
        ParseCase{"ValueApart", {"--record", "a.mp4", "b.jpg"}, "record=a.mp4", "b.jpg", ""},
        ParseCase{"ValueJoined", {"--record=a b.mp4"}, "record=a b.mp4", "", ""},
        ParseCase{"TwiceInOrder",
                  {"--record", "1.mp4", "-h", "--record", "2.mp4"},
                  "record=1.mp4|help=|record=2.mp4",
                  "",
                  ""},
        ParseCase{"QtOptionTakesItsValue", {"-platform", "--help", "x.png"}, "", "x.png", ""},
        ParseCase{
            "UnknownAsWritten", {"-bogus=1", "x.png"}, "", "x.png", "unknown option '-bogus'"},
        ParseCase{"OptionsEnd", {"--", "-h", "-"}, "", "-h|-", ""},
        ParseCase{"MissingValue", {"--record"}, "record=", "", "Missing value after '--record'."}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
