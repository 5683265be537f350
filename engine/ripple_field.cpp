// Field set-up and splashes.
#include "engine/ripple_field.h"

#include <algorithm>
#include <limits>

namespace {

constexpr std::int64_t kMin32 = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax32 = std::numeric_limits<std::int32_t>::max();

std::int32_t Saturate(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp(v, kMin32, kMax32));
}

}  // namespace

void ResetField(RippleField& field, const PixelSnapshot& bg, PixelSnapshot& out) {
    const std::size_t cells = static_cast<std::size_t>(std::max(field.DisplayW, 0)) *
                              static_cast<std::size_t>(std::max(field.DisplayH, 0));
    if (field.DisplayW <= 0 || field.DisplayH <= 0 || bg.PixelCount() < cells ||
        out.PixelCount() < cells) {
        field.DisplayW = 0;
        field.DisplayH = 0;
    }
    const std::ptrdiff_t w = field.DisplayW;
    const std::ptrdiff_t h = field.DisplayH;
    field.Heights.assign(static_cast<std::size_t>((h + 2) * 2 * w), 0);
    field.BgPixels = bg.Pixels();
    field.OutPixels = out.Pixels();
    field.CurOff = w;
    field.PrevOff = (h + 3) * w;
    field.LiveSpans.assign(static_cast<std::size_t>(2 * h), FieldSpan{});
    field.LiveRows[0] = field.LiveRows[1] = FieldSpan{};
    field.RowBounds.assign(static_cast<std::size_t>(2 * h), 0);
    field.DueSpans.assign(static_cast<std::size_t>(h), FieldSpan{});
    field.Changed = {};
    const std::int32_t tileColumns = (field.DisplayW + kChangedTile - 1) / kChangedTile;
    const std::int32_t tileRows = (field.DisplayH + kChangedTile - 1) / kChangedTile;
    field.TileWords = (tileColumns + 63) / 64;
    field.RowTiles.assign(static_cast<std::size_t>(h * field.TileWords), 0);
    // At most one run for every other tile of a band, and the whole field as one.
    field.ChangedParts.assign(
        static_cast<std::size_t>(std::max(tileRows * ((tileColumns + 1) / 2), 1)), CellRect{});
    field.ChangedPartCount = 0;
    field.AllDue = true;
}

void MarkFieldDue(RippleField& field) {
    const FieldSpan all{0, field.DisplayW};
    std::fill(field.LiveSpans.begin(), field.LiveSpans.end(), all);
    field.LiveRows[0] = field.LiveRows[1] = FieldSpan{0, field.DisplayH};
    // The heights written are unknown: every row is checked again.
    std::fill(field.RowBounds.begin(), field.RowBounds.end(), ~std::uint32_t{0});
    field.AllDue = true;
}

void Splash(RippleField& field, std::int32_t x, std::int32_t y, std::int32_t radius,
            std::int32_t amount) {
    const std::int64_t x0 = std::max<std::int64_t>(std::int64_t{x} - radius, 0);
    const std::int64_t x1 = std::min<std::int64_t>(std::int64_t{x} + radius, field.DisplayW - 1);
    const std::int64_t y0 = std::max<std::int64_t>(std::int64_t{y} - radius, 0);
    const std::int64_t y1 = std::min<std::int64_t>(std::int64_t{y} + radius, field.DisplayH - 1);
    if (x0 > x1 || y0 > y1) return;
    const int buffer = BufferAt(field, field.CurOff);
    FieldSpan* live = LiveSpansOf(field, buffer);
    const FieldSpan columns{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(x1 + 1)};
    field.LiveRows[buffer] = Union(
        field.LiveRows[buffer], {static_cast<std::int32_t>(y0), static_cast<std::int32_t>(y1 + 1)});
    std::uint32_t* bounds = RowBoundsOf(field, buffer);
    for (std::int64_t cy = y0; cy <= y1; ++cy) {
        live[cy] = Union(live[cy], columns);
        std::int32_t* row = field.Heights.data() + field.CurOff + cy * field.DisplayW;
        std::uint32_t bound = 0;
        for (std::int64_t cx = x0; cx <= x1; ++cx) {
            row[cx] = Saturate(std::int64_t{row[cx]} + amount);
            bound |= Magnitude(row[cx]);
        }
        bounds[cy] |= bound;
    }
}
