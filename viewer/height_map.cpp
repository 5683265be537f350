// The data map's drawing: a gray canvas, a black-outlined box per cell, and the numbers, in
// the order that lets every cell paint over what the previous cell's number spilled.
#include "viewer/height_map.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/colour_transforms.h"
#include "system/settings_number.h"

namespace {

// Floor of a / b for b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// The map's columns (or rows) whose cells lie over the display and whose drawing, reaching
// `reach` pixels right of (or below) the cell's corner, meets [viewStart, viewEnd).
void CellSpan(std::int64_t mapStart, std::int64_t mapCount, std::int64_t displayCount,
              std::int64_t cell, std::int64_t reach, std::int64_t viewStart, std::int64_t viewEnd,
              std::int64_t& first, std::int64_t& end) {
    first = std::max<std::int64_t>({0, -mapStart, FloorDiv(viewStart - reach, cell)});
    // One cell more at either end covers glyphs that lean a pixel out of their box.
    end = std::min<std::int64_t>({mapCount, displayCount - mapStart, FloorDiv(viewEnd, cell) + 2});
}

bool FieldReady(const RippleField& field) {
    const std::int64_t cells = std::int64_t{field.DisplayW} * field.DisplayH;
    return field.DisplayW > 0 && field.DisplayH > 0 && field.PrevOff >= 0 &&
           field.OutPixels != nullptr &&
           field.PrevOff + cells <= static_cast<std::int64_t>(field.Heights.size());
}

// The widest and tallest a number of a cell can be.
CanvasSize NumberReach() {
    const CanvasSize widest = GetTextExtent(FormatNumber(std::numeric_limits<std::int32_t>::min()));
    // A font height of room for glyphs that reach past their advance.
    return {widest.width + widest.height, 2 * widest.height};
}

}  // namespace

CellRange CellsToDraw(const ViewerState& state, const Rect& view, int textW, int textH) {
    CellRange range;
    const RippleField& field = state.Field;
    const std::int64_t cell = state.MapCell;
    if (cell <= 0 || view.Width() <= 0 || view.Height() <= 0 || !FieldReady(field)) return range;
    const std::int64_t quarter = std::llround(std::nearbyint(static_cast<double>(cell) / 4.0));
    CellSpan(state.MapX, state.MapW, field.DisplayW, cell, std::max<std::int64_t>(cell, textW),
             view.left, view.right, range.firstColumn, range.endColumn);
    CellSpan(state.MapY, state.MapH, field.DisplayH, cell,
             std::max<std::int64_t>(cell, quarter + textH), view.top, view.bottom, range.firstRow,
             range.endRow);
    return range;
}

std::int32_t CellColor(const ViewerState& state, std::int64_t index) {
    const RippleField& field = state.Field;
    if (state.MapAsColor != 0) {
        const std::uint32_t p = field.OutPixels[index];
        return static_cast<std::int32_t>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
    }
    const std::int32_t height = field.Heights[static_cast<std::size_t>(field.PrevOff + index)];
    const std::int32_t disturb = state.Params.Disturb;
    // A hand-edited Disturb of 0 has no fraction: raised water is red, the rest blue.
    if (disturb == 0) return height > 0 ? kMapRed : kMapBlue;
    const auto fraction = static_cast<float>(static_cast<double>(height) / disturb);
    return Gradient(fraction, kMapBlue, kMapRed);
}

void DrawHeightMap(const ViewerState& state) {
    AttachSurface(state.MapWindow, kMapDisplayId, true);
    // Only the part in view is drawn; a scroll brings the rest (the map window redraws then).
    const Rect view = GetCanvasView();
    SetDrawingClip(view);
    SetColors(kMapBlack, kColorNone);
    ClearSurface(kMapGray, 0);

    const bool text = state.MapText != 0;
    const CanvasSize reach = text ? NumberReach() : CanvasSize{};
    const CellRange cells = CellsToDraw(state, view, reach.width, reach.height);
    const std::int64_t cell = state.MapCell;
    const double quarter = std::nearbyint(static_cast<double>(cell) / 4.0);
    const RippleField& field = state.Field;
    for (std::int64_t r = cells.firstRow; r < cells.endRow; ++r) {
        const std::int64_t rowStart = std::int64_t{field.DisplayW} * (state.MapY + r) + state.MapX;
        const auto top = static_cast<double>(cell * r);
        for (std::int64_t c = cells.firstColumn; c < cells.endColumn; ++c) {
            const std::int64_t i = rowStart + c;
            const auto left = static_cast<double>(cell * c);
            DrawBox(left, top, left + static_cast<double>(cell), top + static_cast<double>(cell), 0,
                    kMapBlack, CellColor(state, i), 0);
            if (text) {
                DrawText(left, top + quarter,
                         FormatNumber(field.Heights[static_cast<std::size_t>(field.PrevOff + i)]));
            }
        }
    }
    Redraw();
}
