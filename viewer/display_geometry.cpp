// Display geometry: the layout arithmetic in extended precision and its application to the
// display control, the snapshots, the field and the status bar.
#include "viewer/display_geometry.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

#include "platform/controls.h"
#include "platform/foreign_window.h"
#include "system/settings_number.h"
#include "viewer/device_display.h"

namespace {

using Real = long double;

// Nearest integer, halves to the even neighbour. Infinite or undefined values (a zero or
// empty space to fit into) give 0, and the result stays in the 32-bit range.
int Nearest(Real x) {
    if (!std::isfinite(x)) return 0;
    const Real r = std::nearbyint(x);  // the default rounding mode rounds halves to even
    constexpr Real kMax = std::numeric_limits<int>::max();
    constexpr Real kMin = std::numeric_limits<int>::min();
    if (r >= kMax) return std::numeric_limits<int>::max();
    if (r <= kMin) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

bool HasPicture(const ViewerState& state) {
    return state.ImageBitmap != nullptr && state.ImageW > 0 && state.ImageH > 0;
}

// The picture fitted between a band of `above` pixels at the top and one of `below` at the
// bottom of the client area.
DisplayLayout LayoutBetween(int clientW, int clientH, int above, int below, int imageW,
                            int imageH) {
    DisplayLayout layout;
    const Real w = clientW;
    const Real h = clientH;
    if (imageW <= 0 || imageH <= 0) {
        // Nothing to scale: the empty area keeps its size, whatever the window.
        layout.DisplayW = kEmptyDisplayW;
        layout.DisplayH = kEmptyDisplayH;
    } else {
        const Real ratioX = imageW / w;
        const Real ratioY = imageH / (h - above - below);
        const Real scale = std::fmax(ratioX, ratioY);
        if (scale > 0) {
            layout.DisplayW = std::max(Nearest(imageW / scale), 0);
            layout.DisplayH = std::max(Nearest(imageH / scale), 0);
        }
    }
    layout.OffsetX = Nearest((w - layout.DisplayW) / 2);
    layout.OffsetY = Nearest((h - above - layout.DisplayH - below) / 2 + above);
    return layout;
}

// The picture fitted into each monitor's part of the display, black around.
void PaintScreenBackground(const ViewerState& state) {
    ClearSurface(0x00000000, 0);
    if (!HasPicture(state)) return;
    // The screen's own picture lies where it was taken, one pixel for one.
    if (state.Water.grabDesktop) {
        const Rect client = GetClientRect(state.MainDialog);
        StretchFrom(state.ImageBitmap, client);
        return;
    }
    for (const Rect& area : MonitorAreas(state.MainDialog)) {
        const DisplayLayout fit =
            LayoutBetween(area.Width(), area.Height(), 0, 0, state.ImageW, state.ImageH);
        StretchFrom(state.ImageBitmap, {area.left + fit.OffsetX, area.top + fit.OffsetY,
                                        area.left + fit.OffsetX + fit.DisplayW,
                                        area.top + fit.OffsetY + fit.DisplayH});
    }
}

// The display's layout in the client area as the window shows it now: filling it on the whole
// screen, alone full screen, else between the bands.
DisplayLayout LayoutFor(const ViewerState& state, const Rect& client) {
    if (state.place->fillsScreen) return {client.Width(), client.Height(), 0, 0};
    if (IsFullScreen(state.MainDialog))
        return FullScreenLayout(client.Width(), client.Height(), state.ImageW, state.ImageH);
    return ComputeLayout(client.Width(), client.Height(), state.TBH, state.ImageW, state.ImageH);
}

}  // namespace

DisplayLayout ComputeLayout(int clientW, int clientH, int tbh, int imageW, int imageH) {
    return LayoutBetween(clientW, clientH, tbh, kStatusAllowance, imageW, imageH);
}

DisplayLayout FullScreenLayout(int screenW, int screenH, int imageW, int imageH) {
    return LayoutBetween(screenW, screenH, 0, 0, imageW, imageH);
}

void ResizeWindow(ViewerState& state) {
    const Rect client = GetClientRect(state.MainDialog);
    const DisplayLayout layout = LayoutFor(state, client);
    state.DisplayW = layout.DisplayW;
    state.DisplayH = layout.DisplayH;
    state.OffsetX = layout.OffsetX;
    state.OffsetY = layout.OffsetY;

    SetWindowPos(state.DisplayControl, state.OffsetX, state.OffsetY, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER);
    AttachSurface(state.MainDialog, kDisplayId, true);
    // The snapshot the canvas may lie over is replaced below.
    UnshareBits();
    SetClientSize(state.DisplayW, state.DisplayH);
    const bool hasPicture = HasPicture(state);
    if (state.place->fillsScreen) {
        PaintScreenBackground(state);
    } else if (hasPicture) {
        StretchFrom(state.ImageBitmap);
    } else {
        SetColors(kColorUnchanged, kColorDefault);  // the dialog's own background
        ClearSurface(kColorDefault, 0);
    }
    state.BgSnapshot = GetBits();
    state.OutSnapshot = state.BgSnapshot;
    // Nothing ripples on an empty display.
    state.Field.DisplayW = hasPicture ? state.DisplayW : 0;
    state.Field.DisplayH = hasPicture ? state.DisplayH : 0;
    ResetField(state.Field, state.BgSnapshot, state.OutSnapshot);
    // The step renders straight into the display's canvas; the map's outline needs a canvas of
    // its own.
    if (state.MapShown == 0) ShareBits(state.OutSnapshot);
    FitDevicePicture(state);
    Redraw();

    const std::string separator = state.build->sizeSeparator;
    SetStatusText(state.StatusBar, 0,
                  "File: " + FormatNumber(state.ImageW) + separator + FormatNumber(state.ImageH));
    SetStatusText(
        state.StatusBar, 1,
        "Display: " + FormatNumber(state.DisplayW) + separator + FormatNumber(state.DisplayH));
    RedrawWindow(state.StatusBar);
}

bool TakeNewPicture(ViewerState& state) {
    if (!state.place->fillsScreen) {
        const DisplayLayout layout = LayoutFor(state, GetClientRect(state.MainDialog));
        if (layout.DisplayW != state.DisplayW || layout.DisplayH != state.DisplayH ||
            layout.OffsetX != state.OffsetX || layout.OffsetY != state.OffsetY ||
            !HasPicture(state) || state.MapShown != 0) {
            ResizeWindow(state);
            return false;
        }
    }
    AttachSurface(state.MainDialog, kDisplayId, true);
    UnshareBits();
    if (state.place->fillsScreen) {
        PaintScreenBackground(state);
    } else {
        StretchFrom(state.ImageBitmap);
    }
    const PixelSnapshot drawn = GetBits();
    if (drawn.PixelCount() != state.BgSnapshot.PixelCount()) {
        ResizeWindow(state);
        return false;
    }
    // Into the block the field's views lie over: the heights stay, every pixel is drawn anew.
    std::copy(drawn.words.begin(), drawn.words.end(), state.BgSnapshot.words.begin());
    MarkFieldDue(state.Field);
    if (state.MapShown == 0) ShareBits(state.OutSnapshot);
    FitDevicePicture(state);
    const std::string separator = state.build->sizeSeparator;
    SetStatusText(state.StatusBar, 0,
                  "File: " + FormatNumber(state.ImageW) + separator + FormatNumber(state.ImageH));
    return true;
}

void FitDialog(ViewerState& state) {
    if (IsFullScreen(state.MainDialog)) {
        ResizeWindow(state);
        return;
    }
    const bool hasPicture = HasPicture(state);
    const int w = hasPicture ? state.ImageW : kEmptyDisplayW;
    const int h = hasPicture ? state.ImageH : kEmptyDisplayH;
    SetClientAreaSize(state.MainDialog, w, state.TBH + h + kStatusAllowance);
    ResizeWindow(state);
}
