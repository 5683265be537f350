// The options of the water beyond the viewer's window: the screensaver (--root, --window-id),
// the wallpaper (--wallpaper, --stop) and the folder step (--folder, --every, --shuffle), read
// before the windowing layer starts so mistakes need no display.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "apps/command_line.h"
#include "viewer/viewer_place.h"

struct WholeScreenRequest {
    PlaceKind place = PlaceKind::Window;
    bool stop = false;  // --wallpaper --stop
    WaterRequest water;
    FolderStepRequest steps;
    std::string picture;  // --picture or the one picture named; empty: the settings'
};

struct WholeScreenMistake {
    std::string problem;  // one line, without the program's name
    int status = 2;       // 2 for a usage mistake, 1 for what the machine lacks
};

std::span<const ProgramOption> WholeScreenOptions();
std::vector<TextRow> WholeScreenUsageRows();

// A number as XScreenSaver writes window ids: decimal or 0x hexadecimal; nothing for anything
// else, 0 included.
std::optional<std::uint64_t> ParseWindowId(const std::string& text);

// What the options found on the line ask; screensaverWindow is $XSCREENSAVER_WINDOW (null when
// unset), which --root draws on when set.
std::optional<WholeScreenRequest> ReadWholeScreenRequest(const StartRequest& request,
                                                         const char* screensaverWindow,
                                                         WholeScreenMistake& mistake);
