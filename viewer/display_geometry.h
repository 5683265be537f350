// Fitting the picture into the window: the display's size and place, the snapshots and the
// field rebuilt from the picture, and sizing the window to the picture.
#pragma once

#include "viewer/viewer_state.h"

// Height below the picture kept for the status bar; the bar itself is not measured.
inline constexpr int kStatusAllowance = 25;

// Without a picture (the compact build draws no stand-in for a missing or unreadable first
// file) the display is an empty area of this size, so the layout and Fit still have one.
inline constexpr int kEmptyDisplayW = 500;
inline constexpr int kEmptyDisplayH = 220;

struct DisplayLayout {
    int DisplayW = 0;
    int DisplayH = 0;
    int OffsetX = 0;
    int OffsetY = 0;
};

// The picture scaled to fill the free width or height of a client area of clientW x clientH
// below a band of tbh, keeping its aspect, centred; sizes rounded to nearest, halves to even.
// No picture (a zero size) gives the empty area of kEmptyDisplayW x kEmptyDisplayH, centred.
DisplayLayout ComputeLayout(int clientW, int clientH, int tbh, int imageW, int imageH);
// Full screen, where the display is shown alone: the picture scaled to fill the screen's width
// or height, keeping its aspect, centred, with no band above or below.
DisplayLayout FullScreenLayout(int screenW, int screenH, int imageW, int imageH);

// Lays the display out for the current client size and picture (full screen: the whole
// screen) and clears every ripple.
// Without a picture the display shows the dialog's background and the field has no cells.
void ResizeWindow(ViewerState& state);
// Shows a newly loaded picture keeping the water's heights, where the display keeps its size
// and place: the whole screen's, or a window's whose layout the picture leaves as it was. True
// then; otherwise the display is laid out afresh (ResizeWindow) and false.
bool TakeNewPicture(ViewerState& state);
// Sizes the window so the picture fits at its own size, then lays it out; full screen, where
// the screen gives the size, lays it out alone.
void FitDialog(ViewerState& state);
