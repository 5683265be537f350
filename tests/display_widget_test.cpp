// The display control's mouse: with SS_NOTIFY the control's procedure gets the messages in its
// client coordinates; without it the input passes to the dialog underneath. Its painting: what
// the window system shows after SetBits and Redraw.
// The layer's headers first: the platform header behind QGuiApplication declares a global that
// the layer's names would otherwise shadow.
#include "platform/coordinates.h"
#include "platform/qt/qt_window.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "tests/support/seen_messages.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/ripple_field.h"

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

// The right button's release asks for the context menu at its screen point, but a drag that
// ends outside the window asks for none, whether a notifying control or the dialog takes the
// input.
struct MenuCase {
    std::string name;
    bool notify;   // the control takes the input; otherwise the dialog underneath does
    int releaseX;  // control coordinates; the control is 120 x 90 at (30, 20) in 300 x 200
    bool menu;
};

class RightRelease : public ::testing::TestWithParam<MenuCase> {};

TEST_P(RightRelease, AsksForTheMenuOnlyInsideTheWindow) {
    const MenuCase& c = GetParam();
    ControlSeen().clear();
    DialogSeen().clear();
    WindowHandle dialog = CreateDialogWindow("menu", 0, 40, 40, 300, 200, nullptr);
    WindowHandle control = AddControl(dialog, ControlKind::Display, 500, "",
                                      c.notify ? SS_NOTIFY : 0, 30, 20, 120, 90);
    SetWindowProc(control, RecordControl);
    ShowModelessDialog(dialog, RecordDialog);
    ProcessPendingMessages();

    InjectMouse(control, MouseAction::Press, 30, 40, MK_RBUTTON);
    InjectMouse(control, MouseAction::Release, c.releaseX, 40, MK_RBUTTON);
    ProcessPendingMessages();

    // The dialog sees the points in its own client coordinates, the control's place added.
    const WindowHandle taker = c.notify ? control : dialog;
    const int dx = c.notify ? 0 : 30;
    const int dy = c.notify ? 0 : 20;
    std::vector<Seen> expected = {
        {WM_RBUTTONDOWN, MK_RBUTTON, MakeLParam(30 + dx, 40 + dy)},
        {WM_RBUTTONUP, 0, MakeLParam(c.releaseX + dx, 40 + dy)},
    };
    if (c.menu) {
        const Point at = ClientToScreen(control, Point{c.releaseX, 40});
        expected.push_back(
            {WM_CONTEXTMENU, reinterpret_cast<WParam>(taker), MakeLParam(at.x, at.y)});
    }
    EXPECT_EQ(c.notify ? ControlSeen() : DialogSeen(), expected);
    EXPECT_TRUE((c.notify ? DialogSeen() : ControlSeen()).empty());
    DestroyWindow(dialog);
    ProcessPendingMessages();
}

INSTANTIATE_TEST_SUITE_P(DisplayMouse, RightRelease,
                         ::testing::Values(MenuCase{"control_inside", true, 60, true},
                                           MenuCase{"control_outside", true, 300, false},
                                           MenuCase{"dialog_inside", false, 60, true},
                                           MenuCase{"dialog_outside", false, 300, false}),
                         [](const ::testing::TestParamInfo<MenuCase>& menu) {
                             return menu.param.name;
                         });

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

// A frame through SetBits and Redraw shows in the window exactly as the canvas that SetBits
// always made: every pixel with its spare byte set, whatever the snapshot carried there.
struct ShownCase {
    std::string name;
    int threads;           // the step pool's threads, which copy the frame
    bool split;            // bands for even a small frame
    int canvasW, canvasH;  // 0: the control's size
    int scrollX, scrollY;
    bool qtPaint = false;  // shown by Qt's own paint of the control instead of Redraw
    // A second frame written and shown only inside this part of the canvas; empty: none.
    Rect part{};
    // A label stacked over the control's top-left corner (dialog coordinates 17..57 x 23..43):
    // Qt's own repaint shows the frame then, not the backing store written directly.
    bool covered = false;
};

// A shown dialog with a display control of 181 x 97 at (17, 23), current and buffered, its
// canvas of the size asked (0: the control's) and scrolled as asked; with a label stacked over
// the control's top-left corner (dialog coordinates 17..57 x 23..43) when covered.
class ShownDisplay {
  public:
    ShownDisplay(int canvasW, int canvasH, int scrollX, int scrollY, bool covered)
        : covered_(covered) {
        dialog_ = CreateDialogWindow("shown", 0, 40, 40, 320, 240, nullptr);
        WindowHandle control =
            AddControl(dialog_, ControlKind::Display, 500, "", 0, 17, 23, 181, 97);
        if (covered) AddControl(dialog_, ControlKind::Label, 501, "over", 0, 17, 23, 40, 20);
        ShowWindow(dialog_, ShowCommand::Normal);
        ProcessPendingMessages();
        AttachSurface(dialog_, 500, true);
        SetCanvasSize(canvasW, canvasH);
        canvas_ = GetCanvasSize();
        display_ = DisplayOf(control);
        display_->horizontalScrollBar()->setValue(scrollX);
        display_->verticalScrollBar()->setValue(scrollY);
        ProcessPendingMessages();
    }
    ~ShownDisplay() {
        DestroyWindow(dialog_);
        ProcessPendingMessages();
    }
    ShownDisplay(const ShownDisplay&) = delete;
    ShownDisplay& operator=(const ShownDisplay&) = delete;
    CanvasSize Canvas() const { return canvas_; }
    DisplayWidget& Display() const { return *display_; }
    // A frame of the canvas's size, every pixel different, the spare byte too unless cleared.
    PixelSnapshot Frame(std::uint32_t mask = 0xFFFFFFFFu) const {
        PixelSnapshot frame = PixelSnapshot::Make(canvas_.width, canvas_.height);
        for (std::size_t i = 0; i < frame.PixelCount(); ++i)
            frame.Pixels()[i] = static_cast<std::uint32_t>(i * 2654435761u) & mask;
        return frame;
    }
    // Scaled, the window shows the canvas smoothed up, not pixel for pixel.
    bool Scaled() const { return ToWindow(dialog_)->widget->devicePixelRatioF() != 1.0; }
    // The pixels of the display in the window that are not the frame's with the spare byte set,
    // the covered corner left out.
    int WrongPixels(const PixelSnapshot& frame) const {
        QWidget* top = ToWindow(dialog_)->widget;
        const QImage shown = QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage();
        const QPoint at = display_->viewport()->mapTo(top, QPoint(0, 0));
        const QSize client = display_->viewport()->size();
        const QPoint scroll(display_->horizontalScrollBar()->value(),
                            display_->verticalScrollBar()->value());
        int wrong = 0;
        for (int y = 0; y < client.height(); ++y)
            for (int x = 0; x < client.width(); ++x) {
                if (covered_ && x < 40 && y < 20) continue;
                const std::size_t i = static_cast<std::size_t>(y + scroll.y()) * canvas_.width +
                                      static_cast<std::size_t>(x + scroll.x());
                wrong += shown.pixel(at.x() + x, at.y() + y) != (frame.Pixels()[i] | kSpareByte);
            }
        return wrong;
    }

  private:
    WindowHandle dialog_ = nullptr;
    DisplayWidget* display_ = nullptr;
    CanvasSize canvas_;
    bool covered_;
};

class DisplayShown : public ::testing::TestWithParam<ShownCase> {
  protected:
    void TearDown() override {
        SetStepThreads(0);
        SetStepSplitCells(0);
    }
};

TEST_P(DisplayShown, WindowShowsTheSetBitsCanvas) {
    const ShownCase& c = GetParam();
    SetStepThreads(c.threads);
    if (c.split) SetStepSplitCells(1);
    ShownDisplay shown(c.canvasW, c.canvasH, c.scrollX, c.scrollY, c.covered);
    const CanvasSize canvas = shown.Canvas();
    PixelSnapshot frame = shown.Frame();  // spare byte too
    SetBits(frame);
    if (c.qtPaint)
        shown.Display().viewport()->repaint();
    else
        Redraw();
    // Outside the part the canvas keeps the first frame.
    if (c.part.Width() > 0) {
        PixelSnapshot second = frame;
        for (std::size_t i = 0; i < second.PixelCount(); ++i) second.Pixels()[i] ^= 0x00FFFFFFu;
        SetBits(second, c.part);
        Redraw(c.part);
        for (int y = c.part.top; y < c.part.bottom; ++y)
            for (int x = c.part.left; x < c.part.right; ++x) {
                const std::size_t i = std::size_t(y) * canvas.width + x;
                frame.Pixels()[i] = second.Pixels()[i];
            }
    }
    if (shown.Scaled()) GTEST_SKIP() << "compared pixel for pixel at a scale of 1 only";
    EXPECT_EQ(shown.WrongPixels(frame), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, DisplayShown,
    ::testing::Values(
        ShownCase{"one_thread", 1, false, 0, 0, 0, 0},
        ShownCase{"rows_over_threads", 4, true, 0, 0, 0, 0},
        ShownCase{"scrolled_canvas", 3, true, 400, 300, 37, 51},
        ShownCase{"qt_paint", 2, true, 0, 0, 0, 0, true},
        ShownCase{"qt_paint_scrolled", 1, false, 300, 260, 11, 29, true},
        ShownCase{"part", 2, true, 0, 0, 0, 0, false, {40, 10, 77, 61}},
        ShownCase{"part_scrolled", 1, false, 400, 300, 37, 51, false, {30, 40, 120, 150}},
        ShownCase{"part_at_the_edge", 3, true, 0, 0, 0, 0, false, {150, 70, 181, 97}},
        ShownCase{"part_under_a_sibling", 1, false, 0, 0, 0, 0, false, {10, 5, 90, 60}, true},
        ShownCase{"part_under_a_sibling_scrolled",
                  2,
                  true,
                  400,
                  300,
                  37,
                  51,
                  false,
                  {40, 50, 130, 140},
                  true}),
    [](const ::testing::TestParamInfo<ShownCase>& shown) { return shown.param.name; });

// A frame written into the window's image beside the canvas it lies over: it shows after
// EndWindowWrite, and the pixels left alone go on showing the canvas. Where the window cannot be
// written so, nothing is opened and the frame is shown by Redraw instead, as the viewer does.
struct WindowWriteCase {
    std::string name;
    bool opens;
    int canvasW = 0, canvasH = 0;  // 0: the control's size
    int scrollX = 0, scrollY = 0;
    bool covered = false;  // a label stacked over the control's top-left corner
    bool shared = true;    // the canvas lies over the frame written
};

class WindowWrite : public ::testing::TestWithParam<WindowWriteCase> {};

TEST_P(WindowWrite, ShowsTheFrameWrittenAndTheCanvasElsewhere) {
    const WindowWriteCase& c = GetParam();
    ShownDisplay shown(c.canvasW, c.canvasH, c.scrollX, c.scrollY, c.covered);
    const CanvasSize canvas = shown.Canvas();
    PixelSnapshot frame = shown.Frame(0x00FFFFFFu);
    PixelSnapshot other = frame;
    SetBits(frame);
    ShareBits(c.shared ? frame : other);
    Redraw();
    ProcessPendingMessages();
    if (shown.Scaled()) GTEST_SKIP() << "compared pixel for pixel at a scale of 1 only";

    // Two blocks of the next frame change, one at the canvas's far corner.
    const CellRect parts[] = {{20, 10, 52, 30},
                              {canvas.width - 9, canvas.height - 5, canvas.width, canvas.height}};
    const WindowPixels window = BeginWindowWrite(frame);
    EXPECT_EQ(window.pixels != nullptr, c.opens);
    for (const CellRect& part : parts)
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x) {
                std::uint32_t& pixel = frame.Pixels()[std::size_t(y) * canvas.width + x];
                pixel ^= 0x00FFFFFFu;
                if (window.pixels != nullptr)
                    window.pixels[y * window.stride + x] = pixel | kSpareByte;
            }
    if (window.pixels != nullptr) {
        EndWindowWrite(parts);
    } else {
        SetBits(frame, parts);
        Redraw(parts);
    }
    EXPECT_EQ(shown.WrongPixels(frame), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WindowWrite,
    ::testing::Values(WindowWriteCase{"whole_canvas", true},
                      WindowWriteCase{"scrolled_canvas", false, 400, 300, 37, 51},
                      WindowWriteCase{"under_a_sibling", false, 0, 0, 0, 0, true},
                      WindowWriteCase{"canvas_over_another_block", false, 0, 0, 0, 0, false,
                                      false}),
    [](const ::testing::TestParamInfo<WindowWriteCase>& c) { return c.param.name; });

}  // namespace
