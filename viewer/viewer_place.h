// Where the viewer's water is shown: its own window, a screensaver's window, or the desktop's
// background. The three are one viewer over one state; what differs is this data.
#pragma once

#include <cstdint>
#include <string>

enum class PlaceKind : std::uint8_t { Window, Screensaver, Wallpaper };

struct ViewerPlace {
    PlaceKind kind;
    bool hasControls;     // toolbar, trackbars, status bar, menus and keys
    bool keepsSettings;   // the settings place the window and are saved at close; else only read
    bool fillsScreen;     // the display fills the window, the picture fitted to each monitor
    bool stirsOnHover;    // the pointer stirs the water without a button
    bool rainsByDefault;  // rain unless --no-rain, whatever the settings say
};

inline constexpr ViewerPlace kWindowPlace{.kind = PlaceKind::Window,
                                          .hasControls = true,
                                          .keepsSettings = true,
                                          .fillsScreen = false,
                                          .stirsOnHover = false,
                                          .rainsByDefault = false};
inline constexpr ViewerPlace kScreensaverPlace{.kind = PlaceKind::Screensaver,
                                               .hasControls = false,
                                               .keepsSettings = false,
                                               .fillsScreen = true,
                                               .stirsOnHover = false,
                                               .rainsByDefault = true};
inline constexpr ViewerPlace kWallpaperPlace{.kind = PlaceKind::Wallpaper,
                                             .hasControls = false,
                                             .keepsSettings = false,
                                             .fillsScreen = true,
                                             .stirsOnHover = true,
                                             .rainsByDefault = false};

// What the command line asks of the water beyond the settings file.
struct WaterRequest {
    // The screensaver's window; 0: $XSCREENSAVER_WINDOW's, else the root window.
    std::uint64_t windowId = 0;
    bool noRain = false;
    double rainRate = 0;       // drops a second; 0: one every third tick, as the viewer's rain
    bool stir = false;         // splashes that wander over the picture by themselves
    bool grabDesktop = false;  // the picture is the screen as it was at the start
};

// Pictures that change by themselves: the folder's, one every so many seconds.
struct FolderStepRequest {
    std::string folder;  // empty: no step
    int everySeconds = 60;
    bool shuffle = false;  // a random order, no picture again before every one was shown
};

inline constexpr int kDefaultStepSeconds = 60;
inline constexpr int kMostStepSeconds = 86400;

// A splash that wanders over the picture by itself (--stir): where it is and where it heads.
struct Wanderer {
    double x = 0;
    double y = 0;
    double heading = 0;  // radians
};
