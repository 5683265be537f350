// Folder listing: which entries count as files, and the natural order Next walks them in.
#include "system/folder_listing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Checks the order of file names on pairs of strings, then the listing of a folder on real entries
// made in a TempFolder. Each OrderCase gives a label for the test and two names, and the
// comparison is asked both ways round, so an answer of true for both fails as well. The listing
// tests then expect the same order from ListFolderFiles, together with its choice of entries.
struct OrderCase {
    const char* name;
    const char* before;
    const char* after;
};

class NaturalOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NaturalOrder, PutsTheFirstBeforeTheSecond) {
    const OrderCase& c = GetParam();
    EXPECT_TRUE(NaturalLess(c.before, c.after));
    EXPECT_FALSE(NaturalLess(c.after, c.before));
}

// Runs of digits compare by value, so img2 comes before img10 although '2' is above '1'. Names
// that are otherwise equal fall back to their bytes: img007 comes before img7 as '0' is below '7'.
// The twenty-digit pair does not fit in 64 bits, so converting the digits to an integer would not
// do.
INSTANTIATE_TEST_SUITE_P(
    Names, NaturalOrder,
    ::testing::Values(OrderCase{"numbers_by_value", "img2.jpg", "img10.jpg"},
                      OrderCase{"case_ignored", "apple.jpg", "Banana.jpg"},
                      OrderCase{"case_ignored_upper_first", "Apple.jpg", "banana.jpg"},
                      OrderCase{"same_but_case_by_bytes", "A.jpg", "a.jpg"},
                      OrderCase{"leading_zeros_by_value", "img007.jpg", "img10.jpg"},
                      OrderCase{"equal_value_by_bytes", "img007.jpg", "img7.jpg"},
                      OrderCase{"prefix_first", "img", "img1"},
                      OrderCase{"long_numbers", "99999999999999999999", "100000000000000000000"},
                      OrderCase{"digits_before_letters", "1a", "a1"},
                      OrderCase{"colon_is_a_character", "12:30.jpg", "12:45.jpg"}),
    [](const ::testing::TestParamInfo<OrderCase>& c) { return std::string(c.param.name); });

TEST(NaturalOrder, IsStrict) {
    // Sorting with a comparison that puts a name before itself is undefined behaviour, the empty
    // name included.
    for (const char* name : {"a", "img2", "A.jpg", ""}) EXPECT_FALSE(NaturalLess(name, name));
}

class FolderListing : public ::testing::Test {
  protected:
    std::string Make(const std::string& name) {
        const std::string path = folder_.File(name);
        WriteWholeFile(path, "x");
        return path;
    }
    TempFolder folder_;
};

TEST_F(FolderListing, RegularFilesAndLinksToThemInNaturalOrder) {
    for (const char* name : {"img10.jpg", "img2.jpg", "B.png", "a.jpg", "A.jpg", "12:30.jpg",
                             "\xc3\xa9t\xc3\xa9.png", "notes.txt"}) {
        Make(name);
    }
    Make(".hidden.jpg");
    fs::create_directory(folder_.File("sub.jpg"));
    fs::create_symlink(folder_.File("a.jpg"), folder_.File("link.jpg"));
    // Links are judged by what they lead to: link.jpg reaches a file and is listed, while this one
    // reaches nothing and dirlink.jpg reaches a folder, so both are left out.
    fs::create_symlink(folder_.File("gone.jpg"), folder_.File("broken.jpg"));
    fs::create_directory_symlink(folder_.File("sub.jpg"), folder_.File("dirlink.jpg"));
    ASSERT_EQ(mkfifo(folder_.File("pipe.jpg").c_str(), 0600), 0);

    // The hidden file, the folder and the pipe are missing although their names end in .jpg, and
    // notes.txt is present, so the kind of entry decides and not the extension. The accented name
    // comes last because its first byte, 0xC3, is above every ASCII letter.
    const std::vector<std::string> expected = {"12:30.jpg", "A.jpg",     "a.jpg",
                                               "B.png",     "img2.jpg",  "img10.jpg",
                                               "link.jpg",  "notes.txt", "\xc3\xa9t\xc3\xa9.png"};
    EXPECT_EQ(ListFolderFiles(folder_.Path()), expected);
    EXPECT_EQ(ListFolderFiles(folder_.Path() + "/"), expected);
}

TEST_F(FolderListing, MissingFolderOrFileIsEmpty) {
    EXPECT_TRUE(ListFolderFiles(folder_.File("missing")).empty());
    // A path to a file gives an empty list, just as a missing folder does.
    EXPECT_TRUE(ListFolderFiles(Make("plain.jpg")).empty());
    EXPECT_TRUE(ListFolderFiles("").empty());
}

TEST_F(FolderListing, BackslashesSeparateFoldersToo) {
    fs::create_directory(folder_.File("pics"));
    Make("pics/one.jpg");
    EXPECT_EQ(ListFolderFiles(folder_.Path() + "\\pics\\"), std::vector<std::string>{"one.jpg"});
}

}  // namespace
