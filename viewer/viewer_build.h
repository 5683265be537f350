// What differs between the main viewer and its compact build, passed in at start.
#pragma once

#include "engine/ripple_field.h"
#include "viewer/command_table.h"

struct ViewerBuild {
    const char* version;        // caption "Plashwell   v" + version
    bool hasDataMap;            // data map window, its keys and its commands
    bool decodesAllFormats;     // JPEG/PNG/GIF and a placeholder picture, or bitmap files only
    const char* sizeSeparator;  // status texts "File:  640 x 480" or "File:  640x 480"
    int defaultLeft;
    int defaultTop;
    int defaultHeight;
    const char* defaultFileName;
    StepVariant step;
    int timerId;
    const CommandTable* commands;  // ids, toolbar, tooltips, keys, drop-down; null: none
};

inline constexpr ViewerBuild kMainBuild{
    "2.0", true, true, " x", 300, 300, 330, "images\\foot.jpg", kViewerStep, 531, &kMainCommands};
inline constexpr ViewerBuild kLiteBuild{
    "1.13", false, false, "x", 100, 100, 485, "images\\foot.bmp", kLiteStep, 528, nullptr};
