// The display control's mouse: with SS_NOTIFY the control's procedure gets the messages in its
// client coordinates; without it the input passes to the dialog underneath.
#include <gtest/gtest.h>

#include <vector>

#include "platform/surface.h"
#include "platform/window.h"
#include "tests/support/seen_messages.h"

namespace {

std::vector<Seen>& ControlSeen() {
    static std::vector<Seen> seen;
    return seen;
}
std::vector<Seen>& DialogSeen() {
    static std::vector<Seen> seen;
    return seen;
}

bool IsMouse(std::uint32_t message) {
    return message == WM_MOUSEMOVE || message == WM_LBUTTONDOWN || message == WM_LBUTTONUP ||
           message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_CONTEXTMENU;
}

std::intptr_t RecordControl(WindowHandle, std::uint32_t message, WParam wParam, LParam lParam) {
    if (IsMouse(message)) ControlSeen().push_back({message, wParam, lParam});
    return 0;
}

std::intptr_t RecordDialog(WindowHandle, std::uint32_t message, WParam wParam, LParam lParam) {
    if (IsMouse(message)) DialogSeen().push_back({message, wParam, lParam});
    return 0;
}

TEST(DisplayMouse, NotifyingControlGetsMessagesInItsClientCoordinates) {
    ControlSeen().clear();
    WindowHandle dialog = CreateDialogWindow("mouse", 0, 40, 40, 300, 200, nullptr);
    WindowHandle control =
        AddControl(dialog, ControlKind::Display, 500, "", SS_NOTIFY, 30, 20, 120, 90);
    SetWindowProc(control, RecordControl);
    ShowWindow(dialog, ShowCommand::Normal);
    ProcessPendingMessages();

    InjectMouse(control, MouseAction::Move, 5, 6, 0);
    InjectMouse(control, MouseAction::Press, 10, 20, MK_LBUTTON);
    InjectMouse(control, MouseAction::Move, 12, 22, MK_LBUTTON);
    InjectMouse(control, MouseAction::Release, 12, 22, MK_LBUTTON);
    InjectMouse(control, MouseAction::Press, 30, 40, MK_RBUTTON);
    InjectMouse(control, MouseAction::Release, 30, 40, MK_RBUTTON);
    ProcessPendingMessages();

    const Rect screen = GetWindowRect(control);
    const std::vector<Seen> expected = {
        {WM_MOUSEMOVE, 0, MakeLParam(5, 6)},
        {WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(10, 20)},
        {WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(12, 22)},
        {WM_LBUTTONUP, 0, MakeLParam(12, 22)},
        {WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(30, 40)},
        {WM_RBUTTONUP, 0, MakeLParam(30, 40)},
        {WM_CONTEXTMENU, reinterpret_cast<WParam>(control),
         MakeLParam(screen.left + 30, screen.top + 40)},
    };
    EXPECT_EQ(ControlSeen(), expected);
    DestroyWindow(dialog);
    ProcessPendingMessages();
}

TEST(DisplayMouse, PlainControlLetsTheDialogTakeTheInput) {
    ControlSeen().clear();
    DialogSeen().clear();
    WindowHandle dialog = CreateDialogWindow("plain", 0, 40, 40, 300, 200, nullptr);
    WindowHandle control = AddControl(dialog, ControlKind::Display, 500, "", 0, 30, 20, 120, 90);
    SetWindowProc(control, RecordControl);
    RunLater(0, [dialog, control] {
        InjectMouse(control, MouseAction::Press, 10, 20, MK_LBUTTON);
        InjectMouse(control, MouseAction::Move, 15, 25, MK_LBUTTON);
        InjectMouse(control, MouseAction::Release, 15, 25, MK_LBUTTON);
        ProcessPendingMessages();
        DestroyWindow(dialog);
    });
    RunModalDialog(dialog, RecordDialog);
    ProcessPendingMessages();

    EXPECT_TRUE(ControlSeen().empty());
    const std::vector<Seen> expected = {
        {WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(40, 40)},
        {WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(45, 45)},
        {WM_LBUTTONUP, 0, MakeLParam(45, 45)},
    };
    EXPECT_EQ(DialogSeen(), expected);
}

TEST(DisplayPaint, ShownControlsRedrawBufferedAndUnbuffered) {
    WindowHandle dialog = CreateDialogWindow("paint", 0, 40, 40, 300, 200, nullptr);
    AddControl(dialog, ControlKind::Display, 500, "", 0, 0, 0, 120, 90);
    ShowWindow(dialog, ShowCommand::Normal);
    ProcessPendingMessages();
    for (const bool buffered : {true, false}) {
        AttachSurface(dialog, 500, buffered);
        SetCanvasSize(buffered ? 0 : 400, buffered ? 0 : 300);
        ClearSurface(0x00FF00FF, 4);
        DrawBox(5, 5, 50, 50, 30, 0, 0x0000FF00, 0);
        Redraw();
        ProcessPendingMessages();
        EXPECT_EQ(GetCanvasSize().width, buffered ? 120 : 400);
    }
    DestroyWindow(dialog);
    ProcessPendingMessages();
}

}  // namespace
