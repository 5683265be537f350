// The trackbar panel: the band above the picture follows whether the panel is shown.
#include "viewer/trackbar_panel.h"

void ShowSettings(ViewerState& state) {
    state.TBH = state.ShowTrackBars != 0 ? kTbhWithPanel : kTbhWithoutPanel;
    // The labels and trackbars move with the panel once they exist.
}
