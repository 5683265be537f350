// The handles the layer gives out, windows and bitmaps, with the window procedure's type, the
// kinds of control and a window image's pixels: all the layer's Qt side needs of its public
// face, so that side and the public headers include each other one way only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/messages.h"

struct Window;  // owned by the layer; a handle stays safe to pass after the window is gone
using WindowHandle = Window*;

// A window procedure. Dialog procedures return 0 and the dialog's default processing follows;
// a control's procedure is its whole behaviour, and replacements pass messages on with
// CallWindowProc.
using WindowProc = std::intptr_t (*)(WindowHandle, std::uint32_t message, WParam, LParam);

enum class ControlKind : std::uint8_t {
    Display,    // a drawing surface; takes mouse input only with SS_NOTIFY
    StatusBar,  // docks at the bottom edge of its dialog
    Toolbar,
    Trackbar,
    Label,
};

struct Bitmap;  // a memory bitmap, owned by the layer until DeleteBitmap
using BitmapHandle = Bitmap*;

// The pixels of a window's own image, as the window system reads them at a redraw.
struct WindowPixels {
    std::uint32_t* pixels = nullptr;  // the one that shows the canvas's pixel (0, 0); null for none
    std::ptrdiff_t stride = 0;        // pixels from one row to the next
};
