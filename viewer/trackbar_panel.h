// The panel of parameter trackbars below the toolbar, shown or moved out of sight.
#pragma once

#include "viewer/viewer_state.h"

inline constexpr int kTbhWithPanel = 210;
inline constexpr int kTbhWithoutPanel = 55;

// Sets TBH from ShowTrackBars and places the panel's controls.
void ShowSettings(ViewerState& state);
