// The videos and pictures folders as xdg-user-dirs sets them: the environment first, then the
// user's user-dirs.dirs, then the folder in the home.
#include "system/user_dirs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FolderCase {
    const char* name;
    UserDir dir;
    const char* environment;
    const char* userDirs;
    const char* expected;  // "~" stands for the home folder
};

class UserDirs : public ::testing::TestWithParam<FolderCase> {};

TEST_P(UserDirs, FollowTheUserDirsConventions) {
    const FolderCase& c = GetParam();
    std::string expected = c.expected;
    if (expected.starts_with("~")) expected = "/home/ann" + expected.substr(1);
    EXPECT_EQ(UserDirFrom(c.dir, "/home/ann", c.environment, c.userDirs), expected);
}

constexpr UserDir kVideos = UserDir::Videos;
constexpr UserDir kPictures = UserDir::Pictures;

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDirs,
    ::testing::Values(
        FolderCase{"Nothing", kVideos, "", "", "~/Videos"},
        FolderCase{"Environment", kVideos, "/srv/clips", "XDG_VIDEOS_DIR=\"$HOME/Films\"\n",
                   "/srv/clips"},
        FolderCase{"UserDirsWithHome", kVideos, "", "# comment\nXDG_VIDEOS_DIR=\"$HOME/Filme\"\n",
                   "~/Filme"},
        FolderCase{"UserDirsAbsolute", kVideos, "", "XDG_VIDEOS_DIR=\"/data/video/\"\n",
                   "/data/video"},
        FolderCase{"LastLineCounts", kVideos, "", "XDG_VIDEOS_DIR=\"/a\"\nXDG_VIDEOS_DIR=\"/b\"\n",
                   "/b"},
        FolderCase{"HomeItselfMeansNone", kVideos, "", "XDG_VIDEOS_DIR=\"$HOME/\"\n", "~/Videos"},
        FolderCase{"RelativeIsIgnored", kVideos, "clips", "XDG_VIDEOS_DIR=\"Films\"\n", "~/Videos"},
        FolderCase{"OtherKeysAreNotTaken", kVideos, "", "XDG_MUSIC_DIR=\"$HOME/Music\"\n",
                   "~/Videos"},
        FolderCase{"PicturesWithNothing", kPictures, "", "", "~/Pictures"},
        FolderCase{"PicturesFromUserDirs", kPictures, "",
                   "XDG_VIDEOS_DIR=\"$HOME/Filme\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
                   "~/Bilder"},
        FolderCase{"PicturesFromTheEnvironment", kPictures, "/srv/shots",
                   "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/srv/shots"},
        FolderCase{"PicturesTakeNotTheVideosLine", kPictures, "",
                   "XDG_VIDEOS_DIR=\"$HOME/Filme\"\n", "~/Pictures"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
