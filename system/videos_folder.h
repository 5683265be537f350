// The user's videos folder, where the viewer puts its clips, by the xdg-user-dirs conventions.
#pragma once

#include <string>

// XDG_VIDEOS_DIR from the environment, else the line XDG_VIDEOS_DIR="..." of user-dirs.dirs
// in the config home ("$HOME" at its start standing for the home folder), else ~/Videos. A
// value that is not absolute after that counts as unset, as does one naming the home itself
// (the tool's way of saying "no videos folder").
std::string VideosFolderFrom(const std::string& home, const std::string& environmentValue,
                             const std::string& userDirsText);
// The running user's, read from HOME, XDG_VIDEOS_DIR and $XDG_CONFIG_HOME/user-dirs.dirs.
std::string VideosFolder();
