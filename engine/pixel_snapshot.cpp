// Making snapshots of a given size.
#include "engine/pixel_snapshot.h"

// Builds a zeroed block behind its two-word header; negative sides count as 0, so Make(-3, 5)
// holds just 0 and 5.
PixelSnapshot PixelSnapshot::Make(int width, int height) {
    PixelSnapshot snap;
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    snap.words.assign(2 + static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    snap.words[0] = static_cast<std::uint32_t>(width);
    snap.words[1] = static_cast<std::uint32_t>(height);
    return snap;
}
