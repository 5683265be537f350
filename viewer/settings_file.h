// The viewer's INI file: the main window's placement, the picture, the parameters, the toggles
// and the data map's state, loaded once at start and saved once at close.
#pragma once

#include <string>

#include "viewer/viewer_state.h"

// "get" loads the program's own file (SettingsPath) into the state and the main window; "save"
// writes them back in one atomic replacement of the file. Any other action does nothing.
void Settings(ViewerState& state, const std::string& action);
// The same on the file at iniPath.
void Settings(ViewerState& state, const std::string& action, const std::string& iniPath);
// The program's own settings file, named after it with ".ini": beside the program, or in the
// user's configuration folder when installed.
std::string SettingsPath();

struct StoredWindowSize {
    int width = 0;
    int height = 0;
};
// The main window's outer size the file holds, or the build's default where it holds none;
// what the window would be given without a window to give it to.
StoredWindowSize ReadStoredWindowSize(const ViewerBuild& build, const std::string& iniPath);
