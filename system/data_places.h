// Where the programs keep their files. Portable (the build folder, an unpacked archive): the
// settings file and the images folder beside the program, shipped files found relative to the
// current directory. Installed (a "share/plashwell" folder beside the program's "bin"):
// nothing is written beside the program; the settings and the user's images go to the XDG
// folders and the shipped files are read from <prefix>/share/plashwell.
#pragma once

#include <string>

// The user's base folders; an empty or relative XDG value counts as unset.
struct UserFolders {
    std::string home;
    std::string configHome;  // XDG_CONFIG_HOME
    std::string dataHome;    // XDG_DATA_HOME
};

struct DataPlaces {
    bool installed = false;
    std::string settingsFile;  // the INI file, named after the program
    std::string imagesFolder;  // created at start-up; Next falls back to it
    std::string sharedFolder;  // installed only: foot.bmp, images/ and help/ as shipped
    std::string bundleFolder;  // where the shipped files lie: the program's folder, or the
                               // shared folder when installed
    std::string helpPage;      // the shipped help page: help/index.html beside the program
                               // or in the shared folder
    std::string dialogFolder;  // where the open dialog starts without a picture: the
                               // program's folder, or the user's images folder when installed
};

// The places of a program at programPath. Installed is told by the layout, not by trying to
// write: root may write anywhere.
DataPlaces FindDataPlaces(const std::string& programPath, const UserFolders& user);
// The running program's places, from its path and the environment (HOME, XDG_CONFIG_HOME,
// XDG_DATA_HOME); worked out once.
const DataPlaces& ProgramDataPlaces();

// A shipped file as the program names it ("images\foot.jpg", "foot.bmp"): the name itself
// when portable, so it resolves against the current directory as always; the absolute path
// of the shipped copy when installed, so it is found from wherever the program starts.
std::string ShippedFileName(const DataPlaces& places, const std::string& name);

// The absolute path of a shipped file in the program's own places ("images\foot.jpg" beside
// the program, or in the shared folder when installed), whatever the current directory.
std::string BundledFileName(const DataPlaces& places, const std::string& name);

// The "file://" address of an absolute path, every byte outside the plain ones escaped.
std::string FileAddress(const std::string& path);
