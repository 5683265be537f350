// The help page the build puts beside the programs: there, and every picture it shows with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/files.h"
#include "tests/support/temp_folder.h"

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

}  // namespace
