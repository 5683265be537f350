// Settings numbers: the reading table (forms, rounding, saturation, junk) and the written form.
#include "system/settings_number.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace std::string_literals;

namespace {

// Checks the two directions of settings numbers: ParseNumber() over a table of texts, and
// FormatNumber() with its result read back. Reading takes the longest prefix that forms a number,
// gives 0 if there is none, rounds halves to even and stops at the ends of the 32-bit range, which
// are the two constants here.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();

// The text is a std::string rather than a plain pointer so that a case can contain zero bytes.
struct ParseCase {
    std::string text;
    std::int32_t expected;
};

class ParseNumberTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseNumberTest, ReadsTheLongestNumericPrefix) {
    // The cases have no names of their own, only an index, so the message quotes the text that
    // failed.
    EXPECT_EQ(ParseNumber(GetParam().text), GetParam().expected) << '"' << GetParam().text << '"';
}

// Rounding works on the exact decimal: 25e-1 is 2.5 and gives 2, yet 0.5000000000000000000001
// gives 1, although a double would hold it as 0.5. An unfinished exponent is dropped, so "1e+" is
// 1. Radix forms take no sign and stop at the first foreign digit: "&O178" reads octal 17, which
// is 15. &HFFFFFFFF saturates instead of wrapping to -1. The zero-byte texts are split in two
// literals because "\05" would be a single octal escape.
INSTANTIATE_TEST_SUITE_P(
    Forms, ParseNumberTest,
    ::testing::Values(
        // The worked examples for "Decay".
        ParseCase{"&H5A", 90}, ParseCase{"90.5", 90}, ParseCase{"91.5", 92}, ParseCase{"abc", 0},
        ParseCase{"", 0},
        // Signs, blanks and the written form read back.
        ParseCase{" -4", -4}, ParseCase{"-4", -4}, ParseCase{"+7", 7}, ParseCase{" 90", 90},
        ParseCase{" \t\r\n 12", 12}, ParseCase{"- 4", 0}, ParseCase{"+", 0}, ParseCase{"-", 0},
        ParseCase{"\v5", 0}, ParseCase{"12abc", 12}, ParseCase{"1 2", 1}, ParseCase{"1,5", 1},
        // Fractions and exponents.
        ParseCase{"1e2", 100}, ParseCase{"1D2", 100}, ParseCase{"1d2", 100}, ParseCase{"1E+2", 100},
        ParseCase{"25e-1", 2}, ParseCase{"35e-1", 4}, ParseCase{"1e", 1}, ParseCase{"1e+", 1},
        ParseCase{"2ex", 2}, ParseCase{".5", 0}, ParseCase{"1.", 1}, ParseCase{".", 0},
        ParseCase{"-.", 0}, ParseCase{"e5", 0}, ParseCase{"0.5", 0}, ParseCase{"1.5", 2},
        ParseCase{"2.5", 2}, ParseCase{"-2.5", -2}, ParseCase{"-3.5", -4}, ParseCase{"-0.5", 0},
        ParseCase{"0.49999", 0}, ParseCase{"0.5000000000000000000001", 1},
        ParseCase{"2.4999999999999999999", 2}, ParseCase{"90.50", 90}, ParseCase{"0.00000001e8", 1},
        ParseCase{"0001", 1}, ParseCase{"12345678.9e-7", 1},
        // Radix forms.
        ParseCase{"&B101", 5}, ParseCase{"&b11", 3}, ParseCase{"&O17", 15}, ParseCase{"&o17", 15},
        ParseCase{"&Q17", 15}, ParseCase{"&q17", 15}, ParseCase{"&17", 15}, ParseCase{"&h5a", 90},
        ParseCase{"&HfF", 255}, ParseCase{"&H", 0}, ParseCase{"&", 0}, ParseCase{"&8", 0},
        ParseCase{"&B2", 0}, ParseCase{"&O178", 15}, ParseCase{"&HFFFF", 65535},
        ParseCase{"-&H5", 0}, ParseCase{" &H10", 16}, ParseCase{"&Z1", 0},
        // Saturation at both ends of the 32-bit range.
        ParseCase{"2147483647", kMax}, ParseCase{"-2147483648", kMin},
        ParseCase{"2147483648", kMax}, ParseCase{"-2147483649", kMin},
        ParseCase{"2147483646.5", 2147483646}, ParseCase{"2147483647.5", kMax},
        ParseCase{"99999999999999999999999", kMax}, ParseCase{"-99999999999", kMin},
        ParseCase{"1e10", kMax}, ParseCase{"-1e10", kMin}, ParseCase{"1e999999999999999999", kMax},
        ParseCase{"-1e999999999999999999", kMin}, ParseCase{"1e-999999999999999999", 0},
        ParseCase{"0e999999999999999999", 0}, ParseCase{"&HFFFFFFFF", kMax},
        ParseCase{"&H7FFFFFFF", kMax}, ParseCase{"&H80000000", kMax},
        ParseCase{"&H" + std::string(1000, 'F'), kMax},
        ParseCase{"&B" + std::string(100, '1'), kMax}, ParseCase{std::string(100000, '9'), kMax},
        ParseCase{"0." + std::string(100000, '0') + "1", 0},
        // Inf-like and other junk.
        ParseCase{"inf", 0}, ParseCase{"-infinity", 0}, ParseCase{"nan", 0}, ParseCase{"1.#INF", 1},
        ParseCase{"0x10", 0},
        ParseCase{"\0"
                  "5"s,
                  0},
        ParseCase{"5\0"
                  "5"s,
                  5},
        ParseCase{"\xc2\xa0"
                  "5",
                  0}));

// Zero also gets the blank, so the sign column is always filled.
TEST(FormatNumberTest, BlankInPlaceOfPlus) {
    struct Case {
        std::int32_t value;
        const char* text;
    };
    // Includes both ends of the range; the lowest value has no positive counterpart in 32 bits, so
    // a formatter that negates first would go wrong there.
    const Case cases[] = {{90, " 90"},           {-4, "-4"},           {0, " 0"}, {65535, " 65535"},
                          {kMax, " 2147483647"}, {kMin, "-2147483648"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FormatNumber(c.value), c.text);
        // Whatever is written must load as the same number, leading blank included, or settings
        // would drift from one save to the next.
        EXPECT_EQ(ParseNumber(FormatNumber(c.value)), c.value);
    }
}

}  // namespace
