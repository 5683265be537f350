// The kinds of clip by file name, and the numbered names of a frame sequence.
#include "media/clip_formats.h"

#include <gtest/gtest.h>

namespace {

// Two table-driven tests pass file names and frame patterns to the functions from
// media/clip_formats.h. The first looks up a format by path and compares its extension, with
// nullptr in the table where no format may match. The second asks whether a pattern is usable and
// then fills in frame 3; the patterns marked invalid must come back unchanged.
struct NameCase {
    const char* name;
    const char* path;
    const char* extension;  // nullptr: no format
};

class FormatForPathTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(FormatForPathTest, FollowsTheExtensionInAnyCase) {
    const NameCase& c = GetParam();
    const ClipFormat* format = FormatForPath(c.path);
    if (c.extension == nullptr) {
        EXPECT_EQ(format, nullptr);
    } else {
        // Ends the case on null, because the next line reads through the pointer.
        ASSERT_NE(format, nullptr);
        EXPECT_STREQ(format->extension, c.extension);
    }
}

// The last dot decides, so "x.y.gif" is a .gif, but a dot before the last slash does not count:
// "/a.mp4/clip" has no extension.
INSTANTIATE_TEST_SUITE_P(Names, FormatForPathTest,
                         ::testing::Values(NameCase{"Mp4", "/a/clip.mp4", ".mp4"},
                                           NameCase{"UpperCase", "CLIP.WEBM", ".webm"},
                                           NameCase{"Gif", "x.y.gif", ".gif"},
                                           NameCase{"Webp", "a.webp", ".webp"},
                                           NameCase{"Png", "f-%03d.png", ".png"},
                                           NameCase{"Unknown", "clip.avi", nullptr},
                                           NameCase{"NoExtension", "clip", nullptr},
                                           NameCase{"DotInFolderOnly", "/a.mp4/clip", nullptr},
                                           NameCase{"BareDot", "clip.", nullptr}),
                         [](const auto& param) { return std::string(param.param.name); });

struct PatternCase {
    const char* name;
    const char* pattern;
    bool valid;
    const char* third;  // the name of frame 3
};

class FramePatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(FramePatternTest, FillsInTheFrameNumber) {
    const PatternCase& c = GetParam();
    EXPECT_EQ(HasFramePattern(c.pattern), c.valid);
    EXPECT_EQ(NumberedName(c.pattern, 3), c.third);
}

// A doubled percent is no conversion: "100%%-%02d.png" is valid and gives "100%-03.png", with one
// percent left. Two numbers, another conversion letter, a lone percent at the end and a width of
// 999999 are refused.
INSTANTIATE_TEST_SUITE_P(
    Patterns, FramePatternTest,
    ::testing::Values(PatternCase{"Plain", "f%d.png", true, "f3.png"},
                      PatternCase{"Padded", "f-%04d.png", true, "f-0003.png"},
                      PatternCase{"EscapedPercent", "100%%-%02d.png", true, "100%-03.png"},
                      PatternCase{"None", "f.png", false, "f.png"},
                      PatternCase{"Two", "%d-%d.png", false, "%d-%d.png"},
                      PatternCase{"OtherConversion", "%s.png", false, "%s.png"},
                      PatternCase{"Trailing", "f%", false, "f%"},
                      PatternCase{"HugeWidth", "f%0999999d.png", false, "f%0999999d.png"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
