// The demo: one window showing "foot.bmp" under water, stirred with the left mouse button.
#pragma once

#include <cstdint>

#include "engine/pixel_snapshot.h"
#include "engine/ripple_field.h"
#include "engine/ripple_params.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace plashdemo {

inline constexpr int kDemoDisplayId = 500;
inline constexpr WParam kDemoTimerId = 501;

struct DemoState {
    WindowHandle Dialog = nullptr;
    BitmapHandle Image = nullptr;
    RippleParams Params;
    RippleField Field;
    PixelSnapshot BgSnapshot;
    PixelSnapshot OutSnapshot;
    // The timer is stopped while the water is still; a splash starts it again.
    bool Asleep = false;
};

// The demo's one state record; tests start from a fresh one.
DemoState& Demo();

int MainEntry();
std::intptr_t DlgProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
void RippleCompute(std::int32_t initialise, std::int32_t splash, std::int32_t step, std::int32_t x,
                   std::int32_t y);

}  // namespace plashdemo
