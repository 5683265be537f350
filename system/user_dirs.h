// The user's videos and pictures folders, where the viewer puts its clips and saved frames, by
// the xdg-user-dirs conventions.
#pragma once

#include <cstdint>
#include <string>

enum class UserDir : std::uint8_t {
    Videos,    // XDG_VIDEOS_DIR, else ~/Videos
    Pictures,  // XDG_PICTURES_DIR, else ~/Pictures
};

// The folder's XDG_..._DIR from the environment, else the line XDG_..._DIR="..." of
// user-dirs.dirs in the config home ("$HOME" at its start standing for the home folder), else
// its folder in the home. A value that is not absolute after that counts as unset, as does one
// naming the home itself (the tool's way of saying "no such folder").
std::string UserDirFrom(UserDir dir, const std::string& home, const std::string& environmentValue,
                        const std::string& userDirsText);
// The running user's, read from HOME, the folder's variable and $XDG_CONFIG_HOME/user-dirs.dirs.
std::string UserDirPath(UserDir dir);

inline std::string VideosFolder() {
    return UserDirPath(UserDir::Videos);
}
inline std::string PicturesFolder() {
    return UserDirPath(UserDir::Pictures);
}
