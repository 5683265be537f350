// The trackbar control: where a click pages, and the tick marks it draws.
#include "platform/trackbar.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <functional>
#include <vector>

#include "platform/qt/qt_window.h"
#include "tests/support/program_run.h"

namespace {

// Puts a real trackbar into a modal dialog and checks how a click moves its position and how its
// drawn tick marks are spaced. Both suites go through WithTrackbar, which builds the dialog, sets
// range, page and position, and passes the control to the test's script through RunProgram. The
// dialog procedure counts scroll notifications in one static counter, zeroed at the start of each
// WithTrackbar call, so a test sees only its own. The tick tests measure a grabbed picture of the
// widget instead of asking the control where its marks are.
int& Scrolls() {
    static int scrolls = 0;
    return scrolls;
}

// Counts WM_HSCROLL whatever its scroll code, so a second notification for one click would show up
// as 2.
std::intptr_t CountingScrolls(WindowHandle, std::uint32_t message, WParam, LParam) {
    if (message == WM_HSCROLL) ++Scrolls();
    return 0;
}

// A dialog with one 200 x 20 trackbar with ticks, as the viewer's panel has them.
void WithTrackbar(int minimum, int maximum, int page, int position,
                  const std::function<void(WindowHandle)>& script) {
    Scrolls() = 0;
    WindowHandle dialog =
        CreateDialogWindow("trackbar", WS_OVERLAPPEDWINDOW, 50, 50, 460, 240, nullptr);
    WindowHandle trackbar = AddControl(dialog, ControlKind::Trackbar, 505, "",
                                       WS_CHILD | WS_VISIBLE | TBS_AUTOTICKS, 20, 75, 200, 20);
    SetTrackbarRange(trackbar, minimum, maximum);
    SetTrackbarPageSize(trackbar, page);
    SetTrackbarPos(trackbar, position);
    RunProgram([dialog] { return RunModalDialog(dialog, CountingScrolls); },
               [dialog] { return dialog; }, [trackbar, script] { script(trackbar); });
}

struct ClickCase {
    const char* name;
    int x, y;  // in the trackbar, which is 200 x 20 with its thumb in the middle
    int moved;
};

class TrackbarClick : public ::testing::TestWithParam<ClickCase> {};

TEST_P(TrackbarClick, PagesAnywhereBesideTheThumb) {
    // Position 51 in 1 to 101 is (51 - 1) / 100, exactly half way, so the thumb stands around x =
    // 100. With 50 values free on either side, the end of the range cannot cut a page of 5 short.
    WithTrackbar(1, 101, 5, 51, [](WindowHandle trackbar) {
        InjectMouse(trackbar, MouseAction::Press, GetParam().x, GetParam().y, MK_LBUTTON);
        InjectMouse(trackbar, MouseAction::Release, GetParam().x, GetParam().y, 0);
        // Handles what the click left in the queue before the checks read the counter.
        ProcessPendingMessages();
        EXPECT_EQ(GetTrackbarPos(trackbar), 51 + GetParam().moved);
        EXPECT_EQ(Scrolls(), GetParam().moved != 0 ? 1 : 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Points, TrackbarClick,
                         ::testing::Values(ClickCase{"right_top_edge", 185, 0, 5},
                                           ClickCase{"right_between_groove_and_ticks", 185, 10, 5},
                                           ClickCase{"right_on_the_ticks", 185, 18, 5},
                                           ClickCase{"right_end_beyond_the_groove", 199, 19, 5},
                                           ClickCase{"left_top_edge", 15, 0, -5},
                                           ClickCase{"left_on_the_ticks", 15, 18, -5},
                                           ClickCase{"left_end_beyond_the_groove", 0, 10, -5},
                                           ClickCase{"on_the_thumb", 100, 8, 0}),
                         [](const ::testing::TestParamInfo<ClickCase>& p) {
                             return std::string(p.param.name);
                         });

// Where the tick marks stand in the row that holds the most of them: runs of pixels well
// darker than the background, each run one mark, by its first column.
std::vector<int> TickColumns(const QImage& image) {
    // The tick tests set the position to the minimum, which keeps the thumb at the left end and
    // away from this middle column.
    const int background = qGray(image.pixel(image.width() / 2, 0));
    std::vector<int> best;
    for (int y = image.height() / 2; y < image.height(); ++y) {
        std::vector<int> marks;
        bool inMark = false;
        for (int x = 0; x < image.width(); ++x) {
            const bool dark = qGray(image.pixel(x, y)) < background - 40;
            // Only the step from light to dark starts a mark: dark columns 10, 11 and 15 give 10
            // and 15.
            if (dark && !inMark) marks.push_back(x);
            inMark = dark;
        }
        if (marks.size() > best.size()) best = marks;
    }
    return best;
}

struct TickCase {
    const char* name;
    int minimum, maximum;
    int everyValue;  // the number of values, when each has its tick; 0 when thinned
};

class TrackbarTicks : public ::testing::TestWithParam<TickCase> {};

TEST_P(TrackbarTicks, StandAtLeastThreePixelsApart) {
    WithTrackbar(GetParam().minimum, GetParam().maximum, 1, GetParam().minimum,
                 [](WindowHandle trackbar) {
                     const QPixmap shown = trackbar->widget->grab();
                     const std::vector<int> ticks = TickColumns(shown.toImage());
                     // Without this check an image with no marks would pass, since the loop below
                     // would have nothing to compare.
                     ASSERT_GE(ticks.size(), 10u) << "no scale shows";
                     // In device pixels: three pixels of the window's own scale.
                     const double apart = 3 * shown.devicePixelRatio();
                     for (std::size_t i = 1; i < ticks.size(); ++i) {
                         EXPECT_GE(ticks[i] - ticks[i - 1], apart) << "at x = " << ticks[i];
                     }
                     if (GetParam().everyValue > 0) {
                         EXPECT_EQ(static_cast<int>(ticks.size()), GetParam().everyValue);
                     }
                 });
}

// Over 200 pixels, 1 to 15 has 14 gaps of about 14 pixels, so each value can keep its tick. 1 to
// 100 has 99 gaps of about 2 pixels, under the limit of three, so ticks must be left out.
INSTANTIATE_TEST_SUITE_P(Ranges, TrackbarTicks,
                         ::testing::Values(TickCase{"radius_1_15_every_value", 1, 15, 15},
                                           TickCase{"decay_1_100", 1, 100, 0},
                                           TickCase{"splash_1_2048", 1, 2048, 0},
                                           TickCase{"refraction_0_2048", 0, 2048, 0}),
                         [](const ::testing::TestParamInfo<TickCase>& p) {
                             return std::string(p.param.name);
                         });

}  // namespace
