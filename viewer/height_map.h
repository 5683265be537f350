// The data map's drawing: one square cell per display pixel of the map region, coloured by
// the water height or by the displayed colour, optionally with the height printed in it.
#pragma once

#include <cstdint>

#include "viewer/viewer_state.h"

inline constexpr std::int32_t kMapGray = 0x00D3D3D3;
inline constexpr std::int32_t kMapBlack = 0x00000000;
inline constexpr std::int32_t kMapBlue = 0x00FF0000;
inline constexpr std::int32_t kMapRed = 0x000000FF;

// Map columns [firstColumn, endColumn) and rows [firstRow, endRow) to draw; empty when a bound
// meets its end.
struct CellRange {
    std::int64_t firstColumn = 0;
    std::int64_t endColumn = 0;
    std::int64_t firstRow = 0;
    std::int64_t endRow = 0;
    bool Empty() const { return firstColumn >= endColumn || firstRow >= endRow; }
};

// The cells whose drawing can change a pixel of the view (canvas coordinates): cells of the
// map that lie over the display, and, of those, the ones whose box or number reaches into the
// view. textW and textH are how far a number can reach from its cell's corner (0 without
// numbers). Every product is taken in 64 bits, so hand-edited sizes cannot overflow.
CellRange CellsToDraw(const ViewerState& state, const Rect& view, int textW, int textH);

// The cell colour at a display pixel: the displayed pixel's colour in image mode, else the
// height's place between blue (0 and below) and red (Disturb and above).
std::int32_t CellColor(const ViewerState& state, std::int64_t index);

// Repaints the whole map display from the newest heights or the output pixels, off screen,
// then shows it at once. Leaves the map display as the current surface.
void DrawHeightMap(const ViewerState& state);
