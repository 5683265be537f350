// The main viewer running in a real dialog: start-up order, the tick, rain, lock, resizing.
#include "viewer/main_dialog.h"

#include <gtest/gtest.h>

#include <QBackingStore>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRect>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <regex>

#include "platform/accelerators.h"
#include "platform/picture_files.h"
#include "platform/qt/qt_window.h"
#include "system/settings_number.h"
#include "tests/support/program_run.h"
#include "tests/support/ripple_reference.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_run.h"
#include "viewer/data_map.h"
#include "viewer/display_geometry.h"

namespace {

class MainDialogTest : public ::testing::Test {
  protected:
    // Runs plashwell with the given INI contents in a fresh folder.
    void Run(const std::string& ini, const std::function<void(ViewerState&)>& script) {
        if (!ini.empty()) WriteWholeFile(IniPath(), ini);
        Viewer() = ViewerState{};
        Viewer().IniPath = IniPath();
        RunProgram([] { return MainEntry(kMainBuild); }, [] { return Viewer().MainDialog; },
                   [script] {
                       EXPECT_TRUE(AwaitPicture());
                       script(Viewer());
                   });
    }
    std::string IniPath() const { return folder_.File("viewer.ini"); }
    TempFolder folder_;
    // The default picture is missing here, so the placeholder stands in for it.
    CurrentDirectory here_{folder_.Path()};
};

bool FieldIsFlat(const ViewerState& state) {
    return std::all_of(state.Field.Heights.begin(), state.Field.Heights.end(),
                       [](std::int32_t h) { return h == 0; });
}

bool IsTimeText(const std::string& text) {
    return std::regex_match(text, std::regex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]"));
}

TEST_F(MainDialogTest, StartsWithTheStoredPlacementAndTheCaption) {
    Run("[All]\nLeft= 120\nTop= 80\nWidth= 640\nHeight= 480\nShowTrackBars= 1\n",
        [](ViewerState& s) {
            EXPECT_EQ(GetWindowText(s.MainDialog), "Plashwell   v2.0");
            const Rect outer = GetWindowRect(s.MainDialog);
            EXPECT_EQ(outer.left, 120);
            EXPECT_EQ(outer.top, 80);
            EXPECT_EQ(outer.Width(), 640);
            EXPECT_EQ(outer.Height(), 480);
            EXPECT_EQ(s.TBH, 210);
            // The first layout ran after the picture was loaded.
            EXPECT_EQ(s.ImageW, 500);
            const Rect client = GetClientRect(s.MainDialog);
            const DisplayLayout layout =
                ComputeLayout(client.Width(), client.Height(), 210, 500, 220);
            EXPECT_EQ(s.DisplayW, layout.DisplayW);
            EXPECT_EQ(s.OffsetY, layout.OffsetY);
            EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  500 x 220");
            EXPECT_EQ(GetStatusText(s.StatusBar, 3), "  foot.jpg");
        });
}

TEST_F(MainDialogTest, PlacementPastTheScreenEdgeIsKept) {
    Run("[All]\nLeft=-8\nTop= 40\n",
        [](ViewerState& s) { EXPECT_EQ(GetWindowRect(s.MainDialog).left, -8); });
    EXPECT_NE(ReadWholeFile(IniPath()).find("Left=-8"), std::string::npos);
}

TEST_F(MainDialogTest, SettingsAreReadAtStartAndWrittenOnlyAtClose) {
    const std::string ini = "[All]\nDecay= 77\nRain= 1\n";
    Run(ini, [this, ini](ViewerState& s) {
        EXPECT_EQ(s.Params.Decay, 77);
        EXPECT_EQ(s.RainOn, 1);
        EXPECT_EQ(ReadWholeFile(IniPath()), ini);  // nothing written while running
        WriteWholeFile(IniPath(), "[All]\nDecay= 12\n");
        s.Params.Decay = 66;
    });
    const std::string saved = ReadWholeFile(IniPath());
    EXPECT_NE(saved.find("Decay= 66"), std::string::npos);
    EXPECT_NE(saved.find("Rain= 1"), std::string::npos);
}

TEST_F(MainDialogTest, LockedStartKeepsTheTimePlaceholderAndCountsNoTicks) {
    Run("[All]\nLockImage= 1\nRain= 1\n", [](ViewerState& s) {
        ProcessMessagesFor(200);
        EXPECT_TRUE(IsTimeText(GetStatusText(s.StatusBar, 2))) << GetStatusText(s.StatusBar, 2);
        EXPECT_EQ(s.RainCounter, 0);
        const PixelSnapshot before = s.OutSnapshot;
        AnimationTick(s);
        EXPECT_EQ(s.OutSnapshot.words, before.words);
        EXPECT_TRUE(FieldIsFlat(s));
    });
}

TEST_F(MainDialogTest, UnlockedTicksShowTheCycleTime) {
    Run("", [](ViewerState& s) {
        EXPECT_TRUE(WaitUntil([&s] { return s.RainCounter > 0; }));
        EXPECT_TRUE(std::regex_match(GetStatusText(s.StatusBar, 2),
                                     std::regex(" Cycle: [0-9]+\\.[0-9]{3}s")));
    });
}

TEST_F(MainDialogTest, RainFallsOnlyOnEveryThirdTick) {
    Run("[All]\nRain= 1\n", [](ViewerState& s) {
        ResizeWindow(s);  // a flat field
        s.RainCounter = 0;
        int firstRipple = 0;
        for (int tick = 1; tick <= 60 && firstRipple == 0; ++tick) {
            AnimationTick(s);
            if (!FieldIsFlat(s)) firstRipple = tick;
        }
        ASSERT_NE(firstRipple, 0);
        EXPECT_EQ(firstRipple % 3, 0);
    });
}

TEST_F(MainDialogTest, RainFallsOnAPortraitPictureCentredInAWideWindow) {
    BitmapHandle portrait = NewBitmap(200, 400);
    ASSERT_TRUE(SavePictureFile(portrait, folder_.File("portrait.png")));
    DeleteBitmap(portrait);
    Run("[All]\nRain= 1\nFileName=portrait.png\nLockImage= 1\n", [](ViewerState& s) {
        SetClientAreaSize(s.MainDialog, 1000, 500);
        ProcessPendingMessages();
        ASSERT_EQ(s.ImageW, 200);
        // The display stands well right of the window's left edge, beyond its own width.
        ASSERT_GT(s.OffsetX, s.DisplayW + 3);
        ResizeWindow(s);
        for (int drop = 0; drop < 20; ++drop) RainDrop(s);
        EXPECT_FALSE(FieldIsFlat(s));
    });
}

TEST_F(MainDialogTest, HandEditedExtremesKeepItRunning) {
    Run("[All]\nLeft=-99999\nTop= 99999\nWidth= 100000\nHeight= 90000\nInterval= 0\n"
        "Decay= 100\nRefract= 0\nDisturb= 2147483647\nTBH= 999\nRain= 1\n",
        [](ViewerState& s) {
            ProcessMessagesFor(150);
            EXPECT_TRUE(IsWindow(s.MainDialog));
            EXPECT_EQ(s.TBH, 55);
            SetClientAreaSize(s.MainDialog, 400, 300);
            EXPECT_TRUE(WaitUntil([&s] { return s.RainCounter > 0; }));
            EXPECT_GT(s.DisplayW, 0);
        });
}

// A place off every screen, as far as a hand-edited file goes, opens as near as the screen
// allows, at the stored size; the settings keep where the window really was.
TEST_F(MainDialogTest, HandEditedPlaceAtTheEndsOfTheRangeOpensOnTheScreen) {
    Rect outer;
    QRect screen;
    Run("[All]\nLeft= 2147483647\nTop= -2147483648\nWidth= 640\nHeight= 480\n",
        [&](ViewerState& s) {
            ProcessMessagesFor(100);
            outer = GetWindowRect(s.MainDialog);
            screen = QGuiApplication::primaryScreen()->availableGeometry();
        });
    EXPECT_EQ(outer.Width(), 640);
    EXPECT_EQ(outer.Height(), 480);
    EXPECT_EQ(outer.right, screen.right() + 1);
    EXPECT_EQ(outer.top, screen.top());
    const std::string saved = ReadWholeFile(IniPath());
    EXPECT_NE(saved.find("\nLeft=" + FormatNumber(outer.left) + "\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\nTop=" + FormatNumber(outer.top) + "\n"), std::string::npos) << saved;
}

// Stored places that leave part of the window off the screen (a bottom below it, a height
// larger than it): the window opens wholly on the screen, moved no further than it must be and
// shrunk only where larger, its picture laid out in what it got; the settings keep where it
// really was.
struct OffScreen {
    const char* name;
    int left;
    int fromBottom;   // the stored top, above the bottom of the screen's room by this much
    int height;       // 0: the screen's height and 200 more
    int expectedTop;  // above the bottom by this much; -1: at the top
};

class StoredPlaceOffTheScreen : public MainDialogTest,
                                public ::testing::WithParamInterface<OffScreen> {};

TEST_P(StoredPlaceOffTheScreen, OpensWhollyOnItAndIsSavedWhereItWas) {
    const OffScreen& c = GetParam();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int height = c.height > 0 ? c.height : screen.height() + 200;
    const int top = screen.bottom() + 1 - c.fromBottom;
    Rect outer;
    Run("[All]\nShowTrackBars= 0\nLeft=" + FormatNumber(c.left) + "\nTop=" + FormatNumber(top) +
            "\nWidth= 500\nHeight=" + FormatNumber(height) + "\n",
        [&](ViewerState& s) {
            ProcessMessagesFor(100);
            outer = GetWindowRect(s.MainDialog);
            const Rect client = GetClientRect(s.MainDialog);
            const DisplayLayout layout =
                ComputeLayout(client.Width(), client.Height(), s.TBH, s.ImageW, s.ImageH);
            EXPECT_EQ(s.DisplayW, layout.DisplayW);
            EXPECT_EQ(s.DisplayH, layout.DisplayH);
        });
    EXPECT_EQ(outer.left, c.left);  // no further than it must
    EXPECT_EQ(outer.Width(), 500);
    EXPECT_EQ(outer.Height(), std::min(height, screen.height()));
    EXPECT_EQ(outer.top, c.expectedTop < 0 ? screen.top() : screen.bottom() + 1 - c.expectedTop);
    const std::string saved = ReadWholeFile(IniPath());
    for (const std::string& line :
         {"Left=" + FormatNumber(outer.left), "Top=" + FormatNumber(outer.top),
          "Height=" + FormatNumber(outer.Height())}) {
        EXPECT_NE(saved.find("\n" + line + "\n"), std::string::npos) << line << " in\n" << saved;
    }
}

INSTANTIATE_TEST_SUITE_P(MainDialog, StoredPlaceOffTheScreen,
                         ::testing::Values(OffScreen{"BottomBelowTheScreen", 40, 100, 330, 330},
                                           OffScreen{"TallerThanTheScreen", 60, 300, 0, -1}),
                         [](const ::testing::TestParamInfo<OffScreen>& param) {
                             return std::string(param.param.name);
                         });

// F11 shows the picture alone on the whole screen: no toolbar, trackbars or status bar, black
// beside the picture, which is fitted to the screen; the keys keep working. F11 again or Escape
// gives the window back exactly where and as large as it was, its controls as they were. Closed
// while full screen, the settings keep that place. Escape outside full screen does nothing.
struct LeavingKey {
    const char* name;
    std::uint16_t key;
};

class FullScreen : public MainDialogTest, public ::testing::WithParamInterface<LeavingKey> {};

// The dialog's controls that show, the display aside.
int ShownControls(const ViewerState& s) {
    int shown = 0;
    for (const Window* child : s.MainDialog->children) {
        if (child != s.DisplayControl && child->widget->isVisible()) ++shown;
    }
    return shown;
}

TEST_P(FullScreen, ShowsThePictureAloneOnBlackAndGivesTheWindowBackExactly) {
    Run("[All]\nLeft= 120\nTop= 80\nWidth= 640\nHeight= 480\nShowTrackBars= 1\n",
        [](ViewerState& s) {
            Activate(s.MainDialog);
            ProcessMessagesFor(50);
            const Rect before = GetWindowRect(s.MainDialog);
            const int controls = ShownControls(s);
            EXPECT_GE(controls, 12);  // toolbar, status bar, five trackbars and their labels
            InjectKey(s.MainDialog, VK_ESCAPE, 0);
            ProcessPendingMessages();
            EXPECT_FALSE(IsFullScreen(s.MainDialog));

            InjectKey(s.MainDialog, VK_F1 + 10, 0);
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            // A compositor sizes the window in its own time.
            ASSERT_TRUE(WaitUntil(
                [&s, &screen] {
                    return IsFullScreen(s.MainDialog) &&
                           GetClientRect(s.MainDialog).Width() == screen.width() &&
                           GetClientRect(s.MainDialog).Height() == screen.height();
                },
                3000));
            ProcessPendingMessages();
            const Rect client = GetClientRect(s.MainDialog);
            EXPECT_EQ(client.Width(), screen.width());
            EXPECT_EQ(client.Height(), screen.height());
            const DisplayLayout layout =
                FullScreenLayout(client.Width(), client.Height(), s.ImageW, s.ImageH);
            EXPECT_EQ(s.DisplayW, layout.DisplayW);
            EXPECT_EQ(s.DisplayH, layout.DisplayH);
            EXPECT_EQ(s.OffsetX, layout.OffsetX);
            EXPECT_EQ(s.OffsetY, layout.OffsetY);
            // The picture fills the screen's width or its height.
            EXPECT_TRUE(s.DisplayW == screen.width() || s.DisplayH == screen.height());
            EXPECT_EQ(ShownControls(s), 0);
            EXPECT_TRUE(s.DisplayControl->widget->isVisible());
            const QImage shown = s.MainDialog->widget->grab().toImage();
            const QPoint beside = s.OffsetX > 0 ? QPoint(s.OffsetX / 2, screen.height() / 2)
                                                : QPoint(screen.width() / 2, s.OffsetY / 2);
            EXPECT_EQ(shown.pixel(beside), qRgb(0, 0, 0));
            EXPECT_EQ(shown.pixel(0, 0), qRgb(0, 0, 0));
            // The keys keep working.
            InjectKey(s.MainDialog, 'R', FCONTROL);
            EXPECT_EQ(s.RainOn, 1);

            InjectKey(s.MainDialog, GetParam().key, 0);
            const auto back = [&s, &before] {
                const Rect now = GetWindowRect(s.MainDialog);
                return !IsFullScreen(s.MainDialog) && now.left == before.left &&
                       now.top == before.top && now.Width() == before.Width() &&
                       now.Height() == before.Height();
            };
            EXPECT_TRUE(WaitUntil(back, 3000));
            ProcessMessagesFor(100);
            EXPECT_TRUE(back());
            EXPECT_EQ(ShownControls(s), controls);
            EXPECT_EQ(s.DisplayW,
                      ComputeLayout(GetClientRect(s.MainDialog).Width(),
                                    GetClientRect(s.MainDialog).Height(), s.TBH, s.ImageW, s.ImageH)
                          .DisplayW);

            InjectKey(s.MainDialog, VK_F1 + 10, 0);
            ASSERT_TRUE(WaitUntil([&s] { return IsFullScreen(s.MainDialog); }));
        });  // closed while full screen
    const std::string saved = ReadWholeFile(IniPath());
    for (const char* line : {"Left= 120", "Top= 80", "Width= 640", "Height= 480"}) {
        EXPECT_NE(saved.find(std::string("\n") + line + "\n"), std::string::npos) << line << " in\n"
                                                                                  << saved;
    }
}

INSTANTIATE_TEST_SUITE_P(MainDialog, FullScreen,
                         ::testing::Values(LeavingKey{"F11", VK_F1 + 10},
                                           LeavingKey{"Escape", VK_ESCAPE}),
                         [](const ::testing::TestParamInfo<LeavingKey>& param) {
                             return std::string(param.param.name);
                         });

// Full screen, the pointer hides once it has rested kPointerRestMs; a move shows it again and
// it hides after the next rest. Out of full screen it never hides.
TEST_F(MainDialogTest, FullScreenHidesTheRestingPointer) {
    Run(kNoTicks, [](ViewerState& s) {
        Activate(s.MainDialog);
        QWidget* dialog = s.MainDialog->widget;
        const auto hidden = [dialog] { return dialog->cursor().shape() == Qt::BlankCursor; };
        // Measured from before what starts the rest, so a whole rest lies within; a few
        // milliseconds of rounding aside, the pointer never hides sooner.
        constexpr int kRounding = 5;
        QElapsedTimer rest;
        rest.start();
        InjectKey(s.MainDialog, VK_F1 + 10, 0);
        ASSERT_TRUE(WaitUntil([&s] { return IsFullScreen(s.MainDialog); }));
        EXPECT_FALSE(hidden());
        ASSERT_TRUE(WaitUntil(hidden, kPointerRestMs + 3000));
        EXPECT_GE(rest.elapsed(), kPointerRestMs - kRounding);
        rest.restart();
        InjectMouse(s.DisplayControl, MouseAction::Move, 10, 10, 0);
        EXPECT_FALSE(hidden());
        ASSERT_TRUE(WaitUntil(hidden, kPointerRestMs + 3000));
        EXPECT_GE(rest.elapsed(), kPointerRestMs - kRounding);

        InjectKey(s.MainDialog, VK_ESCAPE, 0);
        ASSERT_TRUE(WaitUntil([&s] { return !IsFullScreen(s.MainDialog); }));
        EXPECT_FALSE(hidden());
        ProcessMessagesFor(kPointerRestMs + 300);
        EXPECT_FALSE(hidden());
    });
}

TEST(CycleText, FormatsThreeDecimals) {
    EXPECT_EQ(CycleText(12'300'000, 1'000'000'000), " Cycle: 0.012s");
    EXPECT_EQ(CycleText(1'234'567, 1'000'000), " Cycle: 1.235s");
    EXPECT_EQ(CycleText(5, 0), " Cycle: 0.000s");
}

// The text is written by hand for speed; it must read as printf writes it, halves and
// carries into the seconds included.
TEST(CycleText, ReadsAsPrintfWritesIt) {
    const std::int64_t counts[] = {0,
                                   1,
                                   499,
                                   500,
                                   501,
                                   999'499,
                                   999'500,
                                   999'999,
                                   1'000'000,
                                   12'345'678,
                                   2'500'000,
                                   9'999'999,
                                   1'234'500,
                                   1'234'499,
                                   40'000'001,
                                   5,
                                   1'000'000'000'000'000};
    for (const std::int64_t frequency : {1'000'000'000LL, 1'000'000LL, 10'000LL, 3LL, 7LL})
        for (const std::int64_t count : counts) {
            char expected[48];
            std::snprintf(expected, sizeof expected, " Cycle: %.3fs",
                          static_cast<double>(count) / static_cast<double>(frequency));
            EXPECT_EQ(CycleText(count, frequency), expected) << count << " / " << frequency;
        }
}

TEST_F(MainDialogTest, LayoutFollowsTheWindowAndSurvivesMinimising) {
    Run("[All]\nShowTrackBars= 0\n", [](ViewerState& s) {
        SetClientAreaSize(s.MainDialog, 700, 500);
        ProcessPendingMessages();
        const DisplayLayout layout = ComputeLayout(700, 500, 55, 500, 220);
        EXPECT_EQ(s.DisplayW, layout.DisplayW);
        EXPECT_EQ(s.DisplayH, layout.DisplayH);
        EXPECT_EQ(s.OffsetX, layout.OffsetX);
        const Rect display = GetClientRect(s.DisplayControl);
        EXPECT_EQ(display.Width(), layout.DisplayW);
        EXPECT_EQ(display.Height(), layout.DisplayH);
        EXPECT_EQ(s.BgSnapshot.Width(), layout.DisplayW);

        ShowWindow(s.MainDialog, ShowCommand::Minimize);
        ProcessPendingMessages();
        EXPECT_EQ(s.DisplayW, 0);
        EXPECT_EQ(GetStatusText(s.StatusBar, 1), "Display:  0 x 0");
        AnimationTick(s);  // an empty field still ticks

        ShowWindow(s.MainDialog, ShowCommand::Restore);
        ProcessPendingMessages();
        EXPECT_EQ(s.DisplayW, layout.DisplayW);

        SetClientAreaSize(s.MainDialog, 300, 60);  // lower than the band and the status bar
        ProcessPendingMessages();
        AnimationTick(s);
        EXPECT_GT(s.DisplayW, 0);
    });
}

// What the window shows, tick after tick, against a field of the same picture stepped in full
// by the plain reference: the ticks that change only part of the display, or nothing, must show
// what computing every pixel would.
struct ShownBuild {
    const char* name;
    const ViewerBuild* build;
};

// The plain reference computing every cell, beside a running viewer's field and fed the same.
struct FullRecompute {
    PixelSnapshot bg;
    PixelSnapshot out;
    RippleField field;
    explicit FullRecompute(const ViewerState& s) : bg(s.BgSnapshot), out(s.BgSnapshot) {
        field.DisplayW = s.Field.DisplayW;
        field.DisplayH = s.Field.DisplayH;
        ResetField(field, bg, out);
    }
    void Tick(ViewerState& s) {
        AnimationTick(s);
        ReferenceStep(field, s.Params, s.build->step);
    }
    void Drop(ViewerState& s, int x, int y, int radius, int amount) {
        Splash(s.Field, x, y, radius, amount);
        ReferenceSplash(field, x, y, radius, amount);
    }
};

class FrameShown : public ::testing::TestWithParam<ShownBuild> {
  protected:
    // The body runs in a viewer of a 480 x 360 window over a picture, at a scale of 1 only,
    // beside the full recompute of its field.
    static void RunBesideFullRecompute(
        const std::function<void(ViewerState&, FullRecompute&)>& body) {
        ViewerRun program;
        ASSERT_TRUE(WritePicture(program.Folder().File("lake.bmp"), 300, 200));
        program.Run(
            "[All]\nInterval= 600000\nWidth= 480\nHeight= 360\nShowTrackBars= 0\n"
            "FileName=lake.bmp\n",
            [&body](ViewerState& s) {
                if (ToWindow(s.MainDialog)->widget->devicePixelRatioF() != 1.0)
                    GTEST_SKIP() << "compared pixel for pixel at a scale of 1 only";
                ProcessPendingMessages();
                ResizeWindow(s);
                ASSERT_GT(s.Field.DisplayW, 0);
                FullRecompute full(s);
                body(s, full);
            },
            *GetParam().build);
    }
};

// Display pixels that differ from the reference's frame, in the window as Qt shows it; on the
// edge of the outline, when given, the pixels are black.
int WrongPixels(const ViewerState& s, const PixelSnapshot& expected, const CellRect& outline = {}) {
    QWidget* top = ToWindow(s.MainDialog)->widget;
    const QImage shown = QGuiApplication::primaryScreen()->grabWindow(top->winId()).toImage();
    const QPoint at = DisplayOf(s.DisplayControl)->viewport()->mapTo(top, QPoint(0, 0));
    int wrong = 0;
    for (int y = 0; y < expected.Height(); ++y)
        for (int x = 0; x < expected.Width(); ++x) {
            const bool edge = !outline.Empty() && x >= outline.left && x < outline.right &&
                              y >= outline.top && y < outline.bottom &&
                              (x == outline.left || x == outline.right - 1 || y == outline.top ||
                               y == outline.bottom - 1);
            const std::uint32_t pixel =
                edge ? 0u : expected.Pixels()[std::size_t(y) * expected.Width() + x];
            wrong += shown.pixel(at.x() + x, at.y() + y) != (pixel | 0xFF000000u);
        }
    return wrong;
}

// Pixels of the display's part of the image whose spare byte is not 0xFF: a window system
// that reads it as alpha would show them see-through.
int SeeThroughPixels(const QImage& image, const QRect& display) {
    const QImage::Format format = image.format();
    EXPECT_TRUE(format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                format == QImage::Format_ARGB32_Premultiplied)
        << format;
    int seeThrough = 0;
    const QRect area = display & image.rect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) seeThrough += (row[x] >> 24) != 0xFF;
    }
    return seeThrough;
}

TEST_P(FrameShown, CalmSpellsDropsAndParameterChangesShowTheFullFrame) {
    RunBesideFullRecompute([](ViewerState& s, FullRecompute& reference) {
        const PixelSnapshot& out = reference.out;
        const RippleField& full = reference.field;
        const auto ticks = [&](int n) {
            for (int i = 0; i < n; ++i) reference.Tick(s);
            ProcessPendingMessages();
        };
        const auto drop = [&](int x, int y) { reference.Drop(s, x, y, 6, 700); };
        ticks(3);
        EXPECT_EQ(WrongPixels(s, out), 0) << "calm";
        drop(s.DisplayW / 3, s.DisplayH / 2);
        ticks(12);
        EXPECT_EQ(WrongPixels(s, out), 0) << "a drop";
        drop(s.DisplayW - 1, 20);  // its ring wraps into the next row's first cells
        ticks(5);
        s.Params.Refract = 700;
        ticks(2);
        EXPECT_EQ(WrongPixels(s, out), 0) << "refraction changed";
        s.Params.Disturb = 300;
        const auto calm = [&full] {
            return std::all_of(full.Heights.begin(), full.Heights.end(),
                               [](std::int32_t h) { return h == 0; });
        };
        // Rounding the damping to nearest keeps heights of 1 alive: the compact build's
        // water never calms again once stirred, so it is not waited for.
        const bool calms = s.build->step.damping == StepRounding::Truncate;
        for (int i = 0; i < (calms ? 300 : 30) && !calm(); ++i) ticks(1);
        ticks(3);
        if (calms) {
            EXPECT_TRUE(calm());
        }
        if (calm()) {
            EXPECT_TRUE(s.Field.Changed.Empty());
        }
        EXPECT_EQ(WrongPixels(s, out), 0) << "calm again";
        EXPECT_EQ(s.OutSnapshot.words, out.words);
    });
}

// Drops in opposite corners and, later, one between them: each tick reaches the window as the
// tiles around the rings, not the rectangle spanning them, and the window shows exactly the
// frame of the reference that computes every cell.
TEST_P(FrameShown, ScatteredDropsFarApartShowTheFullFrame) {
    RunBesideFullRecompute([](ViewerState& s, FullRecompute& reference) {
        ASSERT_GE(s.Field.DisplayW, 400);
        ASSERT_GE(s.Field.DisplayH, 250);
        const PixelSnapshot& out = reference.out;
        std::int64_t partsArea = 0;
        std::int64_t boundsArea = 0;
        const auto ticks = [&](int n) {
            for (int i = 0; i < n; ++i) {
                reference.Tick(s);
                const CellRect& c = s.Field.Changed;
                boundsArea += std::int64_t{c.right - c.left} * (c.bottom - c.top);
                for (int p = 0; p < s.Field.ChangedPartCount; ++p) {
                    const CellRect& part = s.Field.ChangedParts[std::size_t(p)];
                    partsArea += std::int64_t{part.right - part.left} * (part.bottom - part.top);
                }
            }
            ProcessPendingMessages();
        };
        const auto drop = [&](int x, int y) { reference.Drop(s, x, y, 4, 900); };
        ticks(3);
        partsArea = boundsArea = 0;
        drop(20, 20);
        drop(s.DisplayW - 20, s.DisplayH - 20);
        ticks(8);
        EXPECT_EQ(WrongPixels(s, out), 0) << "two corners";
        drop(s.DisplayW / 2, s.DisplayH / 2);
        ticks(6);
        EXPECT_EQ(WrongPixels(s, out), 0) << "and the middle";
        drop(s.DisplayW - 1, 100);  // its ring wraps into the next row's first cells
        ticks(6);
        EXPECT_EQ(WrongPixels(s, out), 0) << "and the right edge";
        EXPECT_EQ(s.OutSnapshot.words, out.words);
        // Far less than the rectangles around the rings was copied.
        EXPECT_LT(partsArea * 2, boundsArea);
    });
}

// The step renders into the display's own canvas: whatever path its pixels take to the window
// (the tick's, a repaint after exposure, Qt's own drawing of a grab), they arrive opaque and the
// same, and GetBits reads the frame.
TEST_P(FrameShown, EveryWayOutOfTheCanvasShowsTheFrameOpaque) {
    RunBesideFullRecompute([](ViewerState& s, FullRecompute& reference) {
        const PixelSnapshot& out = reference.out;
        reference.Drop(s, s.DisplayW / 2, s.DisplayH / 2, 6, 700);
        for (int i = 0; i < 6; ++i) reference.Tick(s);
        ProcessPendingMessages();
        DisplayWidget* display = DisplayOf(s.DisplayControl);
        QWidget* top = ToWindow(s.MainDialog)->widget;
        const QRect area(display->viewport()->mapTo(top, QPoint(0, 0)),
                         QSize(s.DisplayW, s.DisplayH));
        const auto* store = static_cast<const QImage*>(top->backingStore()->paintDevice());
        EXPECT_EQ(SeeThroughPixels(*store, area), 0) << "the tick";
        EXPECT_EQ(WrongPixels(s, out), 0) << "the tick";
        display->viewport()->repaint();
        EXPECT_EQ(SeeThroughPixels(*store, area), 0) << "exposed";
        EXPECT_EQ(WrongPixels(s, out), 0) << "exposed";
        const QImage grabbed = display->viewport()->grab().toImage();
        EXPECT_EQ(SeeThroughPixels(grabbed, QRect(0, 0, s.DisplayW, s.DisplayH)), 0) << "grab";
        int wrong = 0;
        for (int y = 0; y < s.DisplayH; ++y)
            for (int x = 0; x < s.DisplayW; ++x)
                wrong += grabbed.pixel(x, y) !=
                         (out.Pixels()[std::size_t(y) * s.DisplayW + x] | 0xFF000000u);
        EXPECT_EQ(wrong, 0) << "grab";
        AttachSurface(s.MainDialog, kDisplayId, true);
        EXPECT_EQ(GetBits().words, out.words);
        EXPECT_EQ(s.OutSnapshot.words, out.words);
    });
}

// With the data map open, a tick shows the tiles the step changed and moves the outline: the
// window shows the full frame with the outline at the map's place only, wherever it moved, and
// without it once the map is closed.
// Only the main build has the data map.
class FrameShownWithMap : public FrameShown {};

TEST_P(FrameShownWithMap, TheMapsOutlineMovesOverTheFullFrame) {
    RunBesideFullRecompute([](ViewerState& s, FullRecompute& reference) {
        const PixelSnapshot& out = reference.out;
        const auto ticks = [&](int n) {
            for (int i = 0; i < n; ++i) reference.Tick(s);
            ProcessPendingMessages();
        };
        const auto outline = [&s] {
            return CellRect{s.MapX, s.MapY, s.MapX + s.MapW, s.MapY + s.MapH};
        };
        s.MapX = 20;
        s.MapY = 30;
        s.MapShown = 1;
        DisplayMap(s);
        ProcessPendingMessages();
        ticks(2);
        EXPECT_EQ(WrongPixels(s, out, outline()), 0) << "opened";
        reference.Drop(s, 40, 40, 6, 700);  // rings under the outline
        reference.Drop(s, s.DisplayW - 30, s.DisplayH - 30, 6, 700);
        ticks(6);
        EXPECT_EQ(WrongPixels(s, out, outline()), 0) << "drops";
        s.MapX = s.DisplayW / 2;  // where a right click puts it
        s.MapY = s.DisplayH / 3;
        ticks(1);
        EXPECT_EQ(WrongPixels(s, out, outline()), 0) << "moved";
        s.MapW = s.MapH = 25;
        ticks(1);
        EXPECT_EQ(WrongPixels(s, out, outline()), 0) << "smaller";
        s.MapX = s.DisplayW - 10;  // partly beyond the display's edge
        ticks(2);
        EXPECT_EQ(WrongPixels(s, out, outline()), 0) << "at the edge";
        DestroyWindow(s.MapWindow);
        ProcessPendingMessages();
        ticks(2);
        EXPECT_EQ(WrongPixels(s, out), 0) << "closed";
        AttachSurface(s.MainDialog, kDisplayId, true);
        EXPECT_EQ(GetBits().words, out.words);
    });
}

INSTANTIATE_TEST_SUITE_P(Builds, FrameShown,
                         ::testing::Values(ShownBuild{"main", &kMainBuild},
                                           ShownBuild{"lite", &kLiteBuild}),
                         [](const auto& shown) { return std::string(shown.param.name); });
INSTANTIATE_TEST_SUITE_P(Builds, FrameShownWithMap,
                         ::testing::Values(ShownBuild{"main", &kMainBuild}),
                         [](const auto& shown) { return std::string(shown.param.name); });

}  // namespace
