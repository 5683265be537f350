// The display's device frame: fitting the picture at device size and drawing each step's changes.
#include "viewer/device_display.h"

namespace {

void EndDeviceFrame(ViewerState& state) {
    state.DeviceBg = {};
    state.DeviceOut = {};
    state.DeviceCells = {};
    state.DeviceBgKey = 0;
    state.DeviceParts.clear();
    DropDeviceBits();
}

}  // namespace

void FitDevicePicture(ViewerState& state) {
    AttachSurface(state.MainDialog, kDisplayId, true);
    const double ratio = GetDevicePixelRatio();
    state.DeviceRatio = ratio;
    const RippleField& field = state.Field;
    // Below 1 the screen has fewer device pixels than the canvas, which Qt's scaling serves.
    // The whole screen's display holds a picture a monitor, drawn at the canvas's pixels.
    if (ratio <= 1 || field.DisplayW <= 0 || field.DisplayH <= 0 || state.ImageBitmap == nullptr ||
        state.place->fillsScreen) {
        EndDeviceFrame(state);
        return;
    }
    ResetDeviceGrid(state.DeviceCells, field.DisplayW, field.DisplayH,
                    DeviceLength(field.DisplayW, ratio), DeviceLength(field.DisplayH, ratio));
    if (state.DeviceCells.Empty()) {
        EndDeviceFrame(state);
        return;
    }
    const int w = state.DeviceCells.DeviceW;
    const int h = state.DeviceCells.DeviceH;
    const std::int64_t key = BitmapKey(state.ImageBitmap);
    if (key != state.DeviceBgKey || state.DeviceBg.Width() != w || state.DeviceBg.Height() != h) {
        state.DeviceBg = ScaledBits(state.ImageBitmap, w, h);
        state.DeviceBgKey = key;
    }
    if (state.DeviceBg.Empty()) {
        EndDeviceFrame(state);
        return;
    }
    state.DeviceOut = state.DeviceBg;
    // A part for every band of rows, so a tick allocates nothing.
    state.DeviceParts.reserve(static_cast<std::size_t>(field.DisplayH / 8 + 2));
    // Water already moving (the window went to a screen of another ratio) is drawn at once.
    const CellRect whole{0, 0, field.DisplayW, field.DisplayH};
    state.DeviceParts.assign(1, whole);
    if (!FieldStill(field))
        RenderDevice(field, state.Params, state.build->step, state.DeviceCells,
                     state.DeviceBg.Pixels(), state.DeviceOut.Pixels(), state.DeviceParts,
                     kSpareByte);
    SetDeviceBits(state.DeviceOut);
}

void DrawDeviceFrame(ViewerState& state) {
    state.DeviceParts.clear();
    if (!ShowsDeviceFrame(state)) return;
    const RippleField& field = state.Field;
    DeviceChangedParts(field, state.DeviceCells, state.DeviceParts);
    RenderDevice(field, state.Params, state.build->step, state.DeviceCells, state.DeviceBg.Pixels(),
                 state.DeviceOut.Pixels(), state.DeviceParts, kSpareByte);
}

void FollowDeviceRatio(ViewerState& state) {
    AttachSurface(state.MainDialog, kDisplayId, true);
    if (GetDevicePixelRatio() == state.DeviceRatio) return;
    FitDevicePicture(state);
    // The new device image has no outline yet: the next frame draws it.
    state.OutlineShown = false;
    Redraw();
}
