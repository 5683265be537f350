// A display and its field for the data map's tests and benchmarks.
#include "tests/support/viewer_field.h"

#include <random>

void SetUpDisplay(ViewerState& state, int w, int h, unsigned seed) {
    state.DisplayW = w;
    state.DisplayH = h;
    state.BgSnapshot = PixelSnapshot::Make(w, h);
    std::mt19937 random(seed);
    for (std::size_t i = 0; i < state.BgSnapshot.PixelCount(); ++i)
        state.BgSnapshot.Pixels()[i] = random() & 0x00FFFFFF;
    state.OutSnapshot = state.BgSnapshot;
    state.Field.DisplayW = w;
    state.Field.DisplayH = h;
    ResetField(state.Field, state.BgSnapshot, state.OutSnapshot);
}
