// The viewer's display at the screen's own pixels. Run at ratio 1 (nothing changes: the window
// shows the reference step's frame), and on screens of ratio 2 and 1.5 (the window, a repaint,
// a grab and Copy all show the reference device render of the water), with the map's outline
// and image mode, and a move to a screen of another ratio while the water runs.
// The layer's headers first: the platform header behind QGuiApplication declares a global that
// the layer's names would otherwise shadow.
#include "platform/qt/qt_window.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/device_render_reference.h"
#include "tests/support/ripple_reference.h"
#include "tests/support/viewer_run.h"
#include "viewer/commands.h"
#include "viewer/data_map.h"
#include "viewer/device_display.h"
#include "viewer/height_map.h"
#include "viewer/main_dialog.h"
#include "viewer/water_tick.h"

namespace {

double ScreenRatio() {
    return QGuiApplication::primaryScreen()->devicePixelRatio();
}

// What the display should show after the ticks: the reference step's frame at ratio 1, the
// reference device render of the same water from the picture fitted at device size elsewhere.
// Steps a copy of the field by the reference alongside the viewer's own ticks.
class ExpectedFrame {
  public:
    explicit ExpectedFrame(const ViewerState& s)
        : bg_(s.BgSnapshot), out_(s.OutSnapshot), field_(s.Field) {
        field_.BgPixels = bg_.Pixels();
        field_.OutPixels = out_.Pixels();
    }
    void Splash(ViewerState& s, int x, int y, int radius, int amount) {
        ::Splash(s.Field, x, y, radius, amount);
        ReferenceSplash(field_, x, y, radius, amount);
    }
    void Tick(ViewerState& s) {
        AnimationTick(s);
        ReferenceStep(field_, s.Params, s.build->step);
    }
    // The expected image of the display, device pixels where the display has them.
    QImage Image(const ViewerState& s) const {
        if (!ShowsDeviceFrame(s)) return Wrap(out_.Pixels(), out_.Width(), out_.Height());
        const DeviceGrid& g = s.DeviceCells;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(g.DeviceW) * g.DeviceH);
        ReferenceRenderDevice(field_, s.Params, s.build->step, g.DeviceW, g.DeviceH,
                              s.DeviceBg.Pixels(), pixels.data(), {0, 0, g.DeviceW, g.DeviceH},
                              kSpareByte);
        return Wrap(pixels.data(), g.DeviceW, g.DeviceH);
    }

  private:
    static QImage Wrap(const std::uint32_t* pixels, int w, int h) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, pixels[static_cast<std::size_t>(y) * w + x] | kSpareByte);
        return image;
    }
    PixelSnapshot bg_, out_;
    RippleField field_;
};

QWidget* Top(const ViewerState& s) {
    return ToWindow(s.MainDialog)->widget;
}

// The display as the window's image holds it for the window system, in device pixels. None
// where the platform keeps the window's image at logical size whatever the screen's ratio (the
// offscreen platform's own ratios, unlike Qt's scale factor).
std::optional<QImage> WindowShows(const ViewerState& s) {
    QWidget* top = Top(s);
    const QImage& window = *static_cast<const QImage*>(top->backingStore()->paintDevice());
    const double r = top->devicePixelRatioF();
    if (window.devicePixelRatio() != r) return std::nullopt;
    QWidget* view = DisplayOf(s.DisplayControl)->viewport();
    const QPoint at = view->mapTo(top, QPoint(0, 0));
    const QRect device(qRound(at.x() * r), qRound(at.y() * r), qRound(s.DisplayW * r),
                       qRound(s.DisplayH * r));
    return window.copy(device).convertToFormat(QImage::Format_RGB32);
}

// The display painted into a pixmap of the screen's ratio, cut to the picture.
QImage Grabbed(const ViewerState& s) {
    const QImage grabbed = DisplayOf(s.DisplayControl)->viewport()->grab().toImage();
    const double r = grabbed.devicePixelRatio();
    return grabbed.copy(0, 0, qRound(s.DisplayW * r), qRound(s.DisplayH * r))
        .convertToFormat(QImage::Format_RGB32);
}

// What the screen shows of the display: the window's image, or a grab where that is logical.
QImage Shown(const ViewerState& s) {
    return WindowShows(s).value_or(Grabbed(s));
}

// Pixels that differ between the two images, or -1 when their sizes differ.
int Differing(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += (a.pixel(x, y) | 0xFF000000u) != (b.pixel(x, y) | 0xFF000000u);
    return n;
}

class DeviceDisplayTest : public ViewerTest {
  protected:
    void SetUp() override { ASSERT_TRUE(WritePicture(Folder().File("lake.png"), 640, 400)); }
    static constexpr const char* kIni = "[All]\nInterval= 600000\nFileName=lake.png\n";
};

struct SizeCase {
    const char* name;
    int clientW, clientH;
};

class DeviceDisplaySizes : public DeviceDisplayTest,
                           public ::testing::WithParamInterface<SizeCase> {};

TEST_P(DeviceDisplaySizes, EveryWayOutOfTheCanvasShowsTheReferenceFrame) {
    const SizeCase c = GetParam();
    Run(kIni, [&](ViewerState& s) {
        SetClientAreaSize(s.MainDialog, c.clientW, c.clientH);
        ProcessPendingMessages();
        ASSERT_GT(s.DisplayW, 0);
        const double r = ScreenRatio();
        EXPECT_EQ(ShowsDeviceFrame(s), r > 1);
        if (ShowsDeviceFrame(s)) {
            EXPECT_EQ(s.DeviceCells.DeviceW, qRound(s.DisplayW * r));
            EXPECT_EQ(s.DeviceCells.DeviceH, qRound(s.DisplayH * r));
        }
        ExpectedFrame expected(s);
        expected.Splash(s, s.DisplayW / 3, s.DisplayH / 2, 5, 512);
        expected.Splash(s, s.DisplayW - 4, 3, 2, 300);
        for (int tick = 0; tick < 12; ++tick) {
            expected.Tick(s);
            if (tick == 5) expected.Splash(s, s.DisplayW / 2, s.DisplayH - 1, 3, -400);
        }
        ProcessPendingMessages();
        const QImage want = expected.Image(s);
        // The tick's own way to the screen, and an exposure repainting from what it keeps.
        if (const std::optional<QImage> shown = WindowShows(s)) {
            EXPECT_EQ(Differing(*shown, want), 0) << "tick";
        }
        DisplayOf(s.DisplayControl)->viewport()->repaint();
        if (const std::optional<QImage> shown = WindowShows(s)) {
            EXPECT_EQ(Differing(*shown, want), 0) << "exposure";
        }
        // A grab paints it into a pixmap of the screen's ratio.
        EXPECT_EQ(DisplayOf(s.DisplayControl)->viewport()->grab().devicePixelRatio(), r);
        EXPECT_EQ(Differing(Grabbed(s), want), 0) << "grab";
        // Copy puts what the screen shows on the clipboard, marked with its ratio.
        RunCommand(s, 517);
        const QImage copied = QGuiApplication::clipboard()->image();
        EXPECT_EQ(Differing(copied.convertToFormat(QImage::Format_RGB32), want), 0) << "copy";
        EXPECT_EQ(copied.devicePixelRatio(), r);
    });
}

INSTANTIATE_TEST_SUITE_P(Windows, DeviceDisplaySizes,
                         ::testing::Values(SizeCase{"small", 300, 260}, SizeCase{"odd", 517, 433},
                                           SizeCase{"wide", 900, 420}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(DeviceDisplayTest, TheCompactBuildDrawsWithItsOwnRounding) {
    ASSERT_TRUE(WritePicture(Folder().File("lake.bmp"), 320, 240));
    Run(
        "[All]\nInterval= 600000\nFileName=lake.bmp\n",
        [&](ViewerState& s) {
            SetClientAreaSize(s.MainDialog, 420, 380);
            ProcessPendingMessages();
            ASSERT_GT(s.DisplayW, 0);
            ExpectedFrame expected(s);
            expected.Splash(s, s.DisplayW / 2, s.DisplayH / 2, 4, 600);
            for (int tick = 0; tick < 9; ++tick) expected.Tick(s);
            ProcessPendingMessages();
            EXPECT_EQ(Differing(Shown(s), expected.Image(s)), 0);
        },
        kLiteBuild);
}

TEST_F(DeviceDisplayTest, StillWaterShowsThePictureScaledOnceToTheScreensPixels) {
    Run(kIni, [&](ViewerState& s) {
        SetClientAreaSize(s.MainDialog, 500, 400);
        ProcessPendingMessages();
        if (!ShowsDeviceFrame(s)) GTEST_SKIP() << "a screen of ratio 1";
        const PixelSnapshot scaled =
            ScaledBits(s.ImageBitmap, s.DeviceCells.DeviceW, s.DeviceCells.DeviceH);
        QImage want(scaled.Width(), scaled.Height(), QImage::Format_RGB32);
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                want.setPixel(x, y, scaled.Pixels()[y * scaled.Width() + x] | kSpareByte);
        EXPECT_EQ(Differing(Shown(s), want), 0);
    });
}

TEST_F(DeviceDisplayTest, MapOutlineIsOneCanvasPixelWideInDevicePixelsAndImageModeReadsCells) {
    Run(std::string(kIni) + "MapAsColor= 1\n", [&](ViewerState& s) {
        SetClientAreaSize(s.MainDialog, 500, 400);
        ProcessPendingMessages();
        RunCommand(s, 522);  // Map
        ASSERT_EQ(s.MapShown, 1);
        ExpectedFrame expected(s);
        expected.Splash(s, s.MapX + 3, s.MapY + 3, 4, 500);
        for (int tick = 0; tick < 4; ++tick) expected.Tick(s);
        ProcessPendingMessages();
        const QImage shown = Shown(s);
        const QImage frame = expected.Image(s);
        ASSERT_EQ(shown.size(), frame.size());
        const double r = ShowsDeviceFrame(s) ? static_cast<double>(frame.width()) / s.DisplayW : 1;
        // Device columns of the outline's left edge: canvas column MapX, rounded to device pixels.
        const int left = qRound(s.MapX * r), right = qRound((s.MapX + 1) * r);
        const int top = qRound(s.MapY * r), bottom = qRound((s.MapY + s.MapH) * r);
        const int width = right - left;
        EXPECT_EQ(width, qRound((s.MapX + 1) * r) - qRound(s.MapX * r));
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x)
                ASSERT_EQ(shown.pixel(x, y) & 0xFFFFFF, 0u) << x << "," << y;
            // Beside the outline, inside the region, the water's own frame.
            ASSERT_EQ(shown.pixel(right, std::min(std::max(y, top + width), bottom - width - 1)),
                      frame.pixel(right, std::min(std::max(y, top + width), bottom - width - 1)));
        }
        // Image mode takes each cell's colour from its logical pixel, as at ratio 1.
        const std::int64_t cell = std::int64_t{s.MapY + 2} * s.DisplayW + s.MapX + 2;
        const std::uint32_t p = s.OutSnapshot.Pixels()[cell];
        EXPECT_EQ(CellColor(s, cell), static_cast<std::int32_t>(((p & 0xFF) << 16) | (p & 0xFF00) |
                                                                ((p >> 16) & 0xFF)));
    });
}

TEST_F(DeviceDisplayTest, AMoveToAScreenOfAnotherRatioRedrawsTheRunningWaterForIt) {
    if (QGuiApplication::screens().size() < 2) GTEST_SKIP() << "one screen";
    Run(kIni, [&](ViewerState& s) {
        SetClientAreaSize(s.MainDialog, 400, 300);
        ProcessPendingMessages();
        ExpectedFrame expected(s);
        expected.Splash(s, 100, 80, 4, 512);
        for (int tick = 0; tick < 6; ++tick) expected.Tick(s);
        const double before = s.DeviceRatio;
        QScreen* other = QGuiApplication::screens().at(1);
        ASSERT_NE(other->devicePixelRatio(), before);
        Top(s)->windowHandle()->setScreen(other);
        ProcessPendingMessages();
        const double now = DisplayOf(s.DisplayControl)->viewport()->devicePixelRatioF();
        EXPECT_EQ(now, other->devicePixelRatio());
        EXPECT_EQ(s.DeviceRatio, now);
        // The ripples go on where they were, drawn for the new screen.
        EXPECT_GT(StirredCells(s), 0);
        for (int tick = 0; tick < 3; ++tick) expected.Tick(s);
        ProcessPendingMessages();
        EXPECT_EQ(s.DeviceRatio, DisplayOf(s.DisplayControl)->viewport()->devicePixelRatioF());
        EXPECT_EQ(Differing(Grabbed(s), expected.Image(s)), 0);
    });
}

}  // namespace
