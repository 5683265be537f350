// The panel of parameter trackbars below the toolbar: five labelled trackbars that set the
// ripple parameters while the water moves, shown or moved out of sight.
#pragma once

#include "platform/window.h"
#include "viewer/viewer_state.h"

inline constexpr int kTbhWithPanel = 210;
inline constexpr int kTbhWithoutPanel = 55;
// How far a hidden panel lies to the left of its places.
inline constexpr int kHiddenShift = 1000;

// Creates the label font and gives it to the controls 501 to 512.
void SetControls(ViewerState& state);
// Adds the five labels and trackbars with their ranges and page sizes.
void CreateTrackbars(ViewerState& state);
// Sets TBH from ShowTrackBars and places the panel's controls; a hidden panel gives up the
// keyboard focus to the main window.
void ShowSettings(ViewerState& state);
// Puts the five parameters into the thumbs and the labels.
void ApplyTrackbars(ViewerState& state);
// WM_HSCROLL: the moved trackbar's position into its parameter.
void TrackbarScrolled(ViewerState& state, LParam trackbar);
// Apply Default Settings: the five defaults, the thumbs and labels, the timer restarted.
void ApplyDefaultSettings(ViewerState& state);
