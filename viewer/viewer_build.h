// What differs between the main viewer and its compact build, passed in at start.
#pragma once

#include "engine/ripple_field.h"
#include "viewer/command_table.h"

struct ViewerBuild {
    const char* version;        // caption "Plashwell   v" + version
    bool hasDataMap;            // data map window, its keys and its commands
    bool decodesAllFormats;     // JPEG/PNG/GIF and a placeholder picture, or bitmap files only
    bool displayTakesMouse;     // the display stirs itself, or its mouse goes to the main dialog
    const char* sizeSeparator;  // status texts "File:  640 x 480" or "File:  640x 480"
    int defaultLeft;
    int defaultTop;
    int defaultHeight;
    const char* defaultFileName;
    StepVariant step;
    int timerId;
    const CommandTable& commands;  // ids, toolbar, tooltips, keys, drop-down
    const char* decayLabel;        // the Decay trackbar's label, before its value
};

inline constexpr ViewerBuild kMainBuild{.version = "2.0",
                                        .hasDataMap = true,
                                        .decodesAllFormats = true,
                                        .displayTakesMouse = true,
                                        .sizeSeparator = " x",
                                        .defaultLeft = 300,
                                        .defaultTop = 300,
                                        .defaultHeight = 330,
                                        .defaultFileName = "images\\foot.jpg",
                                        .step = kViewerStep,
                                        .timerId = 531,
                                        .commands = kMainCommands,
                                        .decayLabel = "Decay Rate (1-100):  "};
inline constexpr ViewerBuild kLiteBuild{.version = "1.13",
                                        .hasDataMap = false,
                                        .decodesAllFormats = false,
                                        .displayTakesMouse = false,
                                        .sizeSeparator = "x",
                                        .defaultLeft = 100,
                                        .defaultTop = 100,
                                        .defaultHeight = 485,
                                        .defaultFileName = "images\\foot.bmp",
                                        .step = kLiteStep,
                                        .timerId = 528,
                                        .commands = kLiteCommands,
                                        .decayLabel = "Decay (1-100):  "};
