// The display at a screen's own pixels: on a screen of more device pixels than logical ones the
// picture is fitted at device size and every frame drawn from it, while the field, its splashes
// and every size stay logical. At ratio 1 none of this runs and the display is as it always was.
#pragma once

#include "viewer/viewer_state.h"

// After the display's layout, or on a screen of another ratio: fits the picture at the device
// size of the display (scaled once per picture and size), draws the frame of the present water
// and shows it; at ratio 1, or with nothing to show, the display shows OutSnapshot again.
void FitDevicePicture(ViewerState& state);
// Whether the display shows a device frame.
inline bool ShowsDeviceFrame(const ViewerState& state) {
    return !state.DeviceOut.Empty();
}
// After a step: draws the device pixels of what it changed into DeviceOut, and names them (as
// logical parts) in DeviceParts.
void DrawDeviceFrame(ViewerState& state);
// When the display's screen has another ratio than the frame was fitted for: fits it anew.
void FollowDeviceRatio(ViewerState& state);
