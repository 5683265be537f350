// The help page the build puts beside the programs: there, and every picture it shows with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "system/data_places.h"
#include "system/files.h"
#include "tests/support/temp_folder.h"
#include "viewer/commands.h"
#include "viewer/help_address.h"

namespace {

TEST(HelpPage, LiesBesideTheProgramsWithTheIconsItShows) {
    const std::string folder = ProgramFolder() + "/help";
    const std::string page = ReadWholeFile(folder + "/index.html");
    ASSERT_FALSE(page.empty());
    const std::regex picture("<img src=\"([^\"]+)\"");
    int pictures = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), picture);
         it != std::sregex_iterator(); ++it) {
        ++pictures;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + (*it)[1].str())) << (*it)[1];
    }
    EXPECT_EQ(pictures, 11);  // one for each toolbar button
}

// Built without an address of its own, Help opens the page shipped with the program, from
// wherever the program runs (here beside it; installed, in share/plashwell/help).
TEST(HelpPage, HelpOpensTheShippedPage) {
    if (*kHelpAddress != '\0') GTEST_SKIP() << "built with its own help address";
    EXPECT_EQ(HelpAddress(), "file://" + ProgramFolder() + "/help/index.html");
}

}  // namespace
