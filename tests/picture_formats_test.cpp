// The one table of picture formats: what the programs and their package say they open is the
// table's list, and its names, patterns and endings are read from it.
#include "system/picture_formats.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/temp_folder.h"

namespace {

// Two steps up from the path of this source file: first the tests folder, then the root. Moving
// the file deeper would break each path built on it.
const std::filesystem::path kSourceRoot =
    std::filesystem::path(__FILE__).parent_path().parent_path();

// An empty text is reported here by file name, so a missing file is not taken for one that lacks
// the wanted words.
std::string SourceFile(const std::string& name) {
    const std::string text = ReadWholeFile((kSourceRoot / name).string());
    EXPECT_FALSE(text.empty()) << name;
    return text;
}

std::string MimeTypesLine(std::span<const PictureFormat> formats) {
    // Each type ends in a semicolon, the last one too, and the line break is part of the text
    // searched for. A desktop entry with one type more than the table therefore does not match.
    std::string line = "MimeType=";
    for (const PictureFormat& format : formats) line += std::string(format.mimeType) + ";";
    return line + "\n";
}

TEST(PictureFormats, NamesPatternsAndEndingsComeFromTheTable) {
    const auto all = PictureFormatsOf(true);
    const auto compact = PictureFormatsOf(false);
    // The given word joins the last two names without a comma before it, and a single name stands
    // alone.
    EXPECT_EQ(PictureFormatNames(all, "or"), "BMP, JPEG, PNG or GIF");
    EXPECT_EQ(PictureFormatNames(compact, "and"), "BMP");
    EXPECT_EQ(PicturePatterns(all), (std::vector<std::string>{"*.bmp", "*.jpg", "*.png", "*.gif"}));
    EXPECT_EQ(PicturePatterns(compact), std::vector<std::string>{"*.bmp"});
    EXPECT_TRUE(HasPictureEnding("a.BmP", compact));
    EXPECT_TRUE(HasPictureEnding("b.gif", all));
    EXPECT_FALSE(HasPictureEnding("c.gif", compact));
    // The dot belongs to the ending, so a bare "bmp" has none; the next check shows that only the
    // last ending counts.
    EXPECT_FALSE(HasPictureEnding("bmp", compact));
    EXPECT_FALSE(HasPictureEnding("d.bmp.txt", all));
}

// A file's format is told by its first bytes alone, whatever its name says.
struct ContentCase {
    const char* name;
    // A view made from a literal ends at its first zero byte, so FF D8 00 arrives as two bytes.
    std::string_view bytes;
    const char* format;  // nullptr: none
};

class FormatOfContent : public ::testing::TestWithParam<ContentCase> {};

TEST_P(FormatOfContent, IsTheFormatWhoseSignatureItStartsWith) {
    const PictureFormat* format = PictureFormatOfContent(GetParam().bytes);
    if (GetParam().format == nullptr) {
        // The message is built only when the check fails, and then the pointer is not null.
        EXPECT_EQ(format, nullptr) << format->name;
    } else {
        ASSERT_NE(format, nullptr);
        EXPECT_STREQ(format->name, GetParam().format);
    }
}

INSTANTIATE_TEST_SUITE_P(
    PictureFormats, FormatOfContent,
    ::testing::Values(
        ContentCase{"Bitmap", "BM\x36\x0C", "BMP"}, ContentCase{"Jpeg", "\xFF\xD8\xFF\xE0", "JPEG"},
        ContentCase{"Png", "\x89PNG\r\n\x1A\n", "PNG"}, ContentCase{"Gif87", "GIF87a\x01", "GIF"},
        ContentCase{"Gif89", "GIF89a", "GIF"},
        ContentCase{"PngCutInItsSignature", "\x89PNG\r\n", nullptr},
        ContentCase{"JpegWithoutItsThirdByte", "\xFF\xD8\x00", nullptr},
        ContentCase{"OtherGif", "GIF90a", nullptr}, ContentCase{"Empty", "", nullptr}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PictureFormats, TheDesktopEntriesOpenTheBuildsFormats) {
    // Searches for the complete line, so the order of the types must follow the table too.
    EXPECT_NE(SourceFile("packaging/plashwell.desktop").find(MimeTypesLine(PictureFormatsOf(true))),
              std::string::npos);
    EXPECT_NE(
        SourceFile("packaging/plashwell-lite.desktop").find(MimeTypesLine(PictureFormatsOf(false))),
        std::string::npos);
}

// The help page, the man page and the AppStream data name the main viewer's formats as the
// table lists them.
TEST(PictureFormats, TheTextsNameTheMainViewersFormats) {
    // The texts must have this phrase unbroken, since a line break or tag inside it would defeat
    // the search.
    const std::string list = PictureFormatNames(PictureFormatsOf(true), "and") + " pictures";
    for (const char* name : {"resources/help/index.html", "packaging/plashwell.1",
                             "packaging/plashwell.metainfo.xml.in"}) {
        EXPECT_NE(SourceFile(name).find(list), std::string::npos) << name << " lacks " << list;
    }
    EXPECT_NE(SourceFile("resources/help/index.html")
                  .find(PictureFormatNames(PictureFormatsOf(false), "and") + " pictures only"),
              std::string::npos);
}

}  // namespace
