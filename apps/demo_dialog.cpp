// The demo's dialog and its folded ripple routine, on the shared engine with the demo's
// fixed parameters and roundings.
#include "apps/demo_dialog.h"

#include <cstdio>
#include <utility>

#include "platform/timer.h"
#include "system/data_places.h"
#include "system/files.h"

namespace plashdemo {

namespace {

// The picture, or none; a file that is there but cannot be read says why on the terminal, as
// the viewers do. A missing one says nothing: the display stays empty.
BitmapHandle LoadDemoPicture() {
    const std::string name = ShippedFileName(ProgramDataPlaces(), "foot.bmp");
    std::string problem;
    BitmapHandle picture = LoadBitmapFile(name, &problem);
    if (picture == nullptr && FindEntry(name) == EntryKind::File)
        std::fprintf(stderr, "plashdemo: could not read %s: %s\n", name.c_str(), problem.c_str());
    return picture;
}

}  // namespace

DemoState& Demo() {
    static DemoState state;
    return state;
}

int MainEntry() {
    DemoState& demo = Demo();
    demo.Dialog =
        CreateDialogWindow("Water Ripple", WS_OVERLAPPEDWINDOW, 300, 300, 500, 220, nullptr);
    AddControl(demo.Dialog, ControlKind::Display, kDemoDisplayId, "", 0, 0, 0, 500, 220);
    RunModalDialog(demo.Dialog, DlgProc);
    return 0;
}

void RippleCompute(std::int32_t initialise, std::int32_t splash, std::int32_t step, std::int32_t x,
                   std::int32_t y) {
    DemoState& demo = Demo();
    if (initialise != 0) {
        demo.Params = RippleParams{90, 5, 512, 1024, 40};
        ResetField(demo.Field, demo.BgSnapshot, demo.OutSnapshot);
    }
    if (splash != 0) Splash(demo.Field, x, y, demo.Params.RipRad, demo.Params.Disturb);
    if (step != 0) StepField(demo.Field, demo.Params, kDemoStep);
}

std::intptr_t DlgProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam) {
    DemoState& demo = Demo();
    switch (message) {
        case WM_INITDIALOG: {
            // From the current directory; an installed demo reads its shipped copy.
            demo.Image = LoadDemoPicture();
            AttachSurface(demo.Image);
            const bool loaded = demo.Image != nullptr;
            AttachSurface(window, kDemoDisplayId, true);
            if (loaded) StretchFrom(demo.Image);
            demo.BgSnapshot = GetBits();
            demo.OutSnapshot = demo.BgSnapshot;
            // The picture is stretched over the whole display, so the field takes the display's
            // size; without a picture it has no cells and nothing moves.
            demo.Field.DisplayW = loaded ? demo.BgSnapshot.Width() : 0;
            demo.Field.DisplayH = loaded ? demo.BgSnapshot.Height() : 0;
            RippleCompute(1, 0, 0, 0, 0);
            SetTimer(window, kDemoTimerId, demo.Params.Interval);
            break;
        }
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
            if ((wParam & MK_LBUTTON) != 0) {
                const auto x =
                    static_cast<std::int32_t>(LoWord(static_cast<std::uintptr_t>(lParam)));
                const auto y =
                    static_cast<std::int32_t>(HiWord(static_cast<std::uintptr_t>(lParam)));
                RippleCompute(0, 1, 0, x, y);
                if (std::exchange(demo.Asleep, false)) {
                    SetTimer(window, kDemoTimerId, demo.Params.Interval);
                }
            }
            break;
        case WM_TIMER:
            RippleCompute(0, 0, 1, 0, 0);
            SetBits(demo.OutSnapshot);
            Redraw();
            // Still water shows the same frame at every tick: the timer sleeps until a splash.
            if (StepChangesNothing(demo.Field, demo.Params, kDemoStep)) {
                KillTimer(window, kDemoTimerId);
                demo.Asleep = true;
            }
            break;
        case WM_DESTROY:
            KillTimer(window, kDemoTimerId);
            DeleteBitmap(std::exchange(demo.Image, nullptr));
            break;
        default:
            break;
    }
    return 0;
}

}  // namespace plashdemo
