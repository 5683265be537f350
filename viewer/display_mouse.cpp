// The display control's replacement window procedure and the two things the mouse does there.
#include "viewer/display_mouse.h"

#include <algorithm>

#include "viewer/animation_timer.h"

namespace {

// A 16-bit half of a message parameter as the signed number it carries: a drag that leaves
// the display keeps reporting positions left of and above it as well.
int SignedWord(std::uint32_t word) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(word));
}

}  // namespace

std::intptr_t NewGraphicProc(WindowHandle window, std::uint32_t message, WParam wParam,
                             LParam lParam) {
    ViewerState& state = Viewer();
    switch (message) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
            StirWater(state, wParam, lParam);
            break;
        case WM_CONTEXTMENU: {
            const auto screen = static_cast<std::uintptr_t>(lParam);
            const Point p{SignedWord(LoWord(screen)), SignedWord(HiWord(screen))};
            CentreMapRegion(state, ScreenToClient(state.DisplayControl, p));
            break;
        }
        default:
            break;
    }
    return CallWindowProc(state.OldDisplayProc, window, message, wParam, lParam);
}

void InstallDisplayMouse(ViewerState& state) {
    // The compact build's display keeps its own procedure and leaves its input to the dialog.
    if (!state.build->displayTakesMouse || state.OldDisplayProc != nullptr) return;
    state.OldDisplayProc = SetWindowProc(state.DisplayControl, NewGraphicProc);
}

void RemoveDisplayMouse(ViewerState& state) {
    if (state.OldDisplayProc == nullptr) return;
    SetWindowProc(state.DisplayControl, state.OldDisplayProc);
    state.OldDisplayProc = nullptr;
}

void StirWater(ViewerState& state, WParam buttons, LParam point) {
    const auto p = static_cast<std::uintptr_t>(point);
    StirWaterAt(state, buttons, SignedWord(LoWord(p)), SignedWord(HiWord(p)));
}

void StirWaterAt(ViewerState& state, WParam buttons, int x, int y) {
    if (state.LockImage != 0 || ((buttons & MK_LBUTTON) == 0 && !state.place->stirsOnHover)) return;
    // Splash keeps to the cells inside the field, so a point beside the display stirs only
    // the edge it is near, and one further off changes nothing.
    Splash(state.Field, x, y, state.Params.RipRad, state.Params.Disturb);
    WakeAnimation(state);
}

void DialogMouse(ViewerState& state, WParam buttons, LParam point) {
    // Where the display takes its own mouse input, the dialog sees only the margins and the
    // band, which stir nothing.
    if (state.build->displayTakesMouse) return;
    const auto p = static_cast<std::uintptr_t>(point);
    StirWaterAt(state, buttons, SignedWord(LoWord(p)) - state.OffsetX,
                SignedWord(HiWord(p)) - state.OffsetY);
}

void CentreMapRegion(ViewerState& state, Point display) {
    if (state.MapShown == 0) return;
    // The upper bound first and 0 last: a display of no width must not start the region at -1.
    state.MapX = std::max(std::min(display.x - state.MapW / 2, state.DisplayW - 1), 0);
    state.MapY = std::max(std::min(display.y - state.MapH / 2, state.DisplayH - 1), 0);
    WakeAnimation(state);
}
