// The viewer's water without a window, for recording: the settings and the picture taken as
// the viewer takes them, the picture fitted into a frame as the viewer fits it into its free
// area, and the same tick. Needs no display server: memory bitmaps only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "media/clip_formats.h"
#include "viewer/viewer_state.h"

struct WaterSetup {
    const ViewerBuild* build = &kMainBuild;
    std::string iniPath;  // the settings file to read (never written)
    std::string picture;  // empty: the picture the settings name, else the bundled default
    int frameW = 0;       // 0 x 0: the display the viewer would show in its stored window size
    int frameH = 0;
    // The clip's kind: a size worked out here is rounded down to even numbers where it needs
    // them, and every size is checked against it before anything of that size is made.
    // nullptr: any size.
    const ClipFormat* format = nullptr;
    // What the settings say, unless given here.
    std::optional<std::int32_t> decay, ripRad, disturb, refract, interval;
    std::optional<bool> rain, gray;
};

// A frame of the clip: the display centred in it, black around when their shapes differ.
struct WaterFrame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;  // empty when the display fills the frame
};

// Fills the state (its build, parameters, flags, picture, display and flat field) for the
// setup and sizes the frame; false with a one-line problem when the picture cannot be read or
// the frame's size is not one the clip can have. With no picture in the setup and the stored
// one missing or unreadable, the build's default picture is taken from the program's own
// places, and `note` says so in one line.
bool PrepareWindowlessWater(ViewerState& state, const WaterSetup& setup, WaterFrame& frame,
                            std::string& problem, std::string* note = nullptr);
// The pixels of the present frame, rows frame.width apart: the display's own when it fills the
// frame, else the frame with the display copied in.
const std::uint32_t* FramePixels(ViewerState& state, WaterFrame& frame);
// Lets go of the picture the state holds.
void ReleaseWindowlessWater(ViewerState& state);
