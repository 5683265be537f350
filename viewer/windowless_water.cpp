// Settings, picture and layout of the windowless water, and its frames.
#include "viewer/windowless_water.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "system/data_places.h"
#include "viewer/display_geometry.h"
#include "viewer/image_loading.h"
#include "viewer/settings_file.h"
#include "viewer/trackbar_panel.h"

namespace {

void ApplyOverrides(ViewerState& state, const WaterSetup& setup) {
    RippleParams& p = state.Params;
    p.Decay = setup.decay.value_or(p.Decay);
    p.RipRad = setup.ripRad.value_or(p.RipRad);
    p.Disturb = setup.disturb.value_or(p.Disturb);
    p.Refract = setup.refract.value_or(p.Refract);
    p.Interval = setup.interval.value_or(p.Interval);
    if (setup.rain) state.RainOn = *setup.rain ? 1 : 0;
    if (setup.gray) state.GrayScale = *setup.gray ? 1 : 0;
    // The band above the picture follows the panel, as the viewer's start sets it.
    state.TBH = state.ShowTrackBars != 0 ? kTbhWithPanel : kTbhWithoutPanel;
}

// The display the viewer shows in its stored window: the frame is unknown without a window
// manager, so the stored outer size is taken as the client area, as with no frame at all.
void DefaultFrameSize(const ViewerState& state, const WaterSetup& setup, WaterFrame& frame) {
    const StoredWindowSize size = ReadStoredWindowSize(*setup.build, setup.iniPath);
    const DisplayLayout layout =
        ComputeLayout(size.width, size.height, state.TBH, state.ImageW, state.ImageH);
    frame.width = layout.DisplayW;
    frame.height = layout.DisplayH;
    if (setup.format != nullptr && setup.format->evenSize) {
        frame.width &= ~1;
        frame.height &= ~1;
    }
}

}  // namespace

bool PrepareWindowlessWater(ViewerState& state, const WaterSetup& setup, WaterFrame& frame,
                            std::string& problem, std::string* note) {
    state.build = setup.build;
    Settings(state, "get", setup.iniPath);
    ApplyOverrides(state, setup);
    if (!setup.picture.empty()) state.FileName = setup.picture;
    std::string why;
    bool decoded = DecodeBgImage(state, &why) && state.ImageW > 0 && state.ImageH > 0;
    if (!decoded && setup.picture.empty()) {
        // Where the viewer would show its placeholder, the clip shows the build's own default
        // picture, found in the program's places from whatever folder it was started.
        const std::string stored = state.FileName;
        state.FileName = BundledFileName(ProgramDataPlaces(), setup.build->defaultFileName);
        decoded = DecodeBgImage(state) && state.ImageW > 0 && state.ImageH > 0;
        if (!decoded) {
            problem = "cannot read the picture '" + stored + "', nor the bundled '" +
                      state.FileName + "'";
            return false;
        }
        if (note != nullptr) {
            *note = "the stored picture '" + stored + "' " +
                    (why.empty() ? "is missing" : "cannot be read (" + why + ")") +
                    "; recording the bundled picture '" + state.FileName + "'";
        }
    }
    if (!decoded) {
        problem = "cannot read the picture '" + state.FileName + "'";
        return false;
    }
    frame.width = setup.frameW;
    frame.height = setup.frameH;
    const bool stored = frame.width <= 0 || frame.height <= 0;
    if (stored) DefaultFrameSize(state, setup, frame);
    if (frame.width <= 0 || frame.height <= 0) {
        problem = "the stored window leaves no room for the picture; give --size";
        return false;
    }
    if (setup.format != nullptr) {
        problem = ClipSizeProblem(frame.width, frame.height, *setup.format);
        if (!problem.empty()) {
            if (stored) problem += " (the stored window's); give --size";
            return false;
        }
    }

    // Fitted as the viewer fits it into a free area of exactly the frame's size.
    const DisplayLayout layout =
        ComputeLayout(frame.width, frame.height + kStatusAllowance, 0, state.ImageW, state.ImageH);
    state.DisplayW = std::clamp(layout.DisplayW, 1, frame.width);
    state.DisplayH = std::clamp(layout.DisplayH, 1, frame.height);
    state.OffsetX = std::clamp(layout.OffsetX, 0, frame.width - state.DisplayW);
    state.OffsetY = std::clamp(layout.OffsetY, 0, frame.height - state.DisplayH);

    BitmapHandle display = NewBitmap(state.DisplayW, state.DisplayH);
    AttachSurface(display);
    StretchFrom(state.ImageBitmap);
    state.BgSnapshot = GetBits();
    DeleteBitmap(display);
    state.OutSnapshot = state.BgSnapshot;
    state.Field.DisplayW = state.DisplayW;
    state.Field.DisplayH = state.DisplayH;
    ResetField(state.Field, state.BgSnapshot, state.OutSnapshot);
    state.RainCounter = 0;

    const bool fills = state.DisplayW == frame.width && state.DisplayH == frame.height;
    frame.pixels.assign(fills ? 0 : static_cast<std::size_t>(frame.width) * frame.height, 0u);
    return true;
}

const std::uint32_t* FramePixels(ViewerState& state, WaterFrame& frame) {
    if (frame.pixels.empty()) return state.OutSnapshot.Pixels();
    const std::uint32_t* from = state.OutSnapshot.Pixels();
    const auto rowBytes = static_cast<std::size_t>(state.DisplayW) * 4;
    for (int y = 0; y < state.DisplayH; ++y) {
        std::memcpy(frame.pixels.data() + (state.OffsetY + y) * frame.width + state.OffsetX,
                    from + y * state.DisplayW, rowBytes);
    }
    return frame.pixels.data();
}

void ReleaseWindowlessWater(ViewerState& state) {
    DeleteBitmap(std::exchange(state.ImageBitmap, nullptr));
}
