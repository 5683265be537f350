// plashwell-lite beside plashwell, both running in real dialogs: what the compact build does
// differently, its mouse input through the main dialog, its settings file, and its start
// without a readable picture.
#include "viewer/main_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <vector>

#include "platform/accelerators.h"
#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "platform/menu.h"
#include "platform/picture_files.h"
#include "platform/qt_window.h"
#include "platform/timer.h"
#include "platform/toolbar.h"
#include "platform/tooltips.h"
#include "platform/url_opener.h"
#include "tests/support/viewer_run.h"
#include "viewer/commands.h"
#include "viewer/display_geometry.h"
#include "viewer/image_choosing.h"
#include "viewer/image_loading.h"

namespace {

// The keys of section "All" in the order the file holds them.
std::string KeyList(const std::string& text) {
    std::istringstream in(text);
    std::string keys;
    for (std::string line; std::getline(in, line);) {
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (!keys.empty()) keys += ',';
        keys.append(line, 0, equals);
    }
    return keys;
}

bool HasLine(const std::string& text, const std::string& wanted) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == wanted) return true;
    }
    return false;
}

// --- The differences, read from the running dialogs -------------------------------------

using Observed = std::map<std::string, std::string>;

// Mouse messages that reached the display control's own procedure.
int displayMouseMessages = 0;
WindowProc displayProc = nullptr;

std::intptr_t CountingDisplayProc(WindowHandle window, std::uint32_t message, WParam wParam,
                                  LParam lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE) ++displayMouseMessages;
    return CallWindowProc(displayProc, window, message, wParam, lParam);
}

// Which of the two timer ids the animation runs on: killing it stops the ticks.
std::string AnimationTimerId(ViewerState& s) {
    EXPECT_TRUE(WaitUntil([&s] { return s.RainCounter > 0; }));
    for (int id : {528, 531}) {
        KillTimer(s.MainDialog, static_cast<WParam>(id));
        const std::int32_t before = s.RainCounter;
        if (!WaitUntil([&s, before] { return s.RainCounter != before; }, 400)) {
            SetTimer(s.MainDialog, static_cast<WParam>(id), s.Params.Interval);
            return std::to_string(id);
        }
    }
    return "none";
}

std::string WhoTakesTheDisplaysMouse(ViewerState& s) {
    displayMouseMessages = 0;
    displayProc = SetWindowProc(s.DisplayControl, CountingDisplayProc);
    const int x = s.DisplayW / 2;
    const int y = s.DisplayH / 2;
    InjectMouse(s.DisplayControl, MouseAction::Press, x, y, MK_LBUTTON);
    InjectMouse(s.DisplayControl, MouseAction::Move, x + 4, y, MK_LBUTTON);
    InjectMouse(s.DisplayControl, MouseAction::Release, x + 4, y, MK_LBUTTON);
    SetWindowProc(s.DisplayControl, displayProc);
    return displayMouseMessages > 0 ? "display" : "dialog";
}

std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : "|") + text;
    return joined;
}

// The open dialog's filters and what it lists of a folder of mixed files, then cancelled.
void ObserveFileDialog(ViewerState& s, const std::string& folder, Observed& seen) {
    SetOpenFileResponder([&seen](const OpenFileDialogView& view) {
        seen["dialog filters"] = Joined(view.filters);
        std::vector<std::string> listed = view.listed;
        std::sort(listed.begin(), listed.end());
        seen["dialog lists"] = Joined(listed);
        return OpenFileAnswer{true, ""};
    });
    s.FileName = folder + "/a.bmp";
    SelectAndLoad(s);
    SetOpenFileResponder({});
}

// Three steps of Next through the same folder.
std::string NextWalk(ViewerState& s, const std::string& folder) {
    s.FileName = folder + "/a.bmp";
    std::vector<std::string> names;
    for (int step = 0; step < 3; ++step) {
        ViewNext(s);
        names.push_back(NamePart(s.FileName));
    }
    return Joined(names);
}

// Ids a command may have in either build.
constexpr int kFirstId = 500;
constexpr int kLastId = 545;

// The toolbar left to right: each button's id and text, "-" where a separator parts them.
std::string ToolbarButtons(const ViewerState& s) {
    std::vector<std::pair<Rect, int>> buttons;
    for (int id = kFirstId; id <= kLastId; ++id) {
        const Rect rect = GetToolbarItemRect(s.ToolbarWindow, id);
        if (rect.Width() > 0) buttons.emplace_back(rect, id);
    }
    std::sort(buttons.begin(), buttons.end(),
              [](const auto& a, const auto& b) { return a.first.left < b.first.left; });
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (i > 0 && buttons[i].first.left - buttons[i - 1].first.right >= 10) texts.push_back("-");
        texts.push_back(std::to_string(buttons[i].second) + " " +
                        GetToolbarButtonText(s.ToolbarWindow, buttons[i].second));
    }
    return Joined(texts);
}

// The ids that answer a tooltip, with their texts, as the tooltip control asks the dialog.
std::string ToolTips(const ViewerState& s) {
    std::vector<std::string> answered;
    for (int id = kFirstId; id <= kLastId; ++id) {
        NMTTDISPINFOW info;
        info.hdr.hwndFrom = s.ToolbarWindow;
        info.hdr.idFrom = static_cast<std::uintptr_t>(id);
        info.hdr.code = TTN_GETDISPINFOW;
        info.lpszText = info.szText;
        SendMessage(s.MainDialog, WM_NOTIFY, 0, reinterpret_cast<LParam>(&info));
        if (info.lpszText != nullptr && info.lpszText[0] != '\0')
            answered.push_back(std::to_string(id) + " " + info.lpszText);
    }
    return Joined(answered);
}

std::string DropDownItems(const ViewerState& s) {
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(s.SettingsMenu); ++i) {
        items.push_back(std::to_string(GetMenuItemId(s.SettingsMenu, i)) + " " +
                        GetMenuItemText(s.SettingsMenu, i));
    }
    return Joined(items);
}

// The check marks SetMenus sets with every flag on.
std::string Marks(ViewerState& s) {
    s.LockImage = s.RainOn = s.GrayScale = s.MapShown = 1;
    SetMenus(s);
    ProcessPendingMessages();
    std::vector<std::string> checked;
    for (int id = kFirstId; id <= kLastId; ++id) {
        const std::intptr_t state = SendMessage(s.ToolbarWindow, TB_GETSTATE, id, 0);
        if (state >= 0 && (state & TBSTATE_CHECKED) != 0) checked.push_back(std::to_string(id));
    }
    s.LockImage = s.RainOn = s.GrayScale = s.MapShown = 0;
    return Joined(checked);
}

// What one command did, told by what it changed; "" when nothing could be seen.
class EffectWatch {
  public:
    explicit EffectWatch(ViewerState& s) : s_(s) {
        SetUrlOpener([this](const std::string&) { ++helpOpened_; });
        SetOpenFileResponder([this](const OpenFileDialogView&) {
            ++dialogShown_;
            return OpenFileAnswer{true, ""};
        });
    }
    ~EffectWatch() {
        SetUrlOpener({});
        SetOpenFileResponder({});
    }
    EffectWatch(const EffectWatch&) = delete;
    EffectWatch& operator=(const EffectWatch&) = delete;

    std::string Of(const std::function<void()>& act) {
        ProcessPendingMessages();
        ResizeWindow(s_);
        // Only a rebuilt field loses it; a tick only spreads it.
        Splash(s_.Field, s_.DisplayW / 2, s_.DisplayH / 2, 2, 100);
        s_.Params.Decay = 3;  // only the defaults bring back 90
        EmptyClipboard();
        helpOpened_ = dialogShown_ = 0;
        const ViewerState before = s_;
        const Rect client = GetClientRect(s_.MainDialog);
        act();
        ProcessPendingMessages();
        const Rect now = GetClientRect(s_.MainDialog);
        if (s_.LockImage != before.LockImage) return "Lock";
        if (s_.RainOn != before.RainOn) return "Rain";
        if (s_.GrayScale != before.GrayScale) return "Gray";
        if (s_.ShowTrackBars != before.ShowTrackBars) return "Settings";
        if (s_.MapShown != before.MapShown) return "Map";
        if (s_.MapAsColor != before.MapAsColor) return "MapAsColor";
        if (s_.Params.Decay != before.Params.Decay) return "Defaults";
        if (s_.FileName != before.FileName) return "Next";
        if (helpOpened_ != 0) return "Help";
        if (dialogShown_ != 0) return "New";
        if (!QGuiApplication::clipboard()->image().isNull()) return "Copy";
        if (now.Width() != client.Width() || now.Height() != client.Height()) return "Fit";
        if (std::all_of(s_.Field.Heights.begin(), s_.Field.Heights.end(),
                        [](std::int32_t h) { return h == 0; }))
            return "Clear";
        return "";
    }

  private:
    ViewerState& s_;
    int helpOpened_ = 0;
    int dialogShown_ = 0;
};

std::string CommandEffects(ViewerState& s) {
    EffectWatch watch(s);
    std::vector<std::string> effects;
    for (int id = kFirstId; id <= kLastId; ++id) {
        const std::string effect = watch.Of(
            [&s, id] { SendMessage(s.MainDialog, WM_COMMAND, static_cast<WParam>(id), 0); });
        if (!effect.empty()) effects.push_back(std::to_string(id) + " " + effect);
    }
    return Joined(effects);
}

struct Key {
    const char* name;
    std::uint16_t key;
    std::uint8_t modifiers;
};

std::string KeyEffects(ViewerState& s) {
    static constexpr Key kKeys[] = {
        {"F1", VK_F1, 0},          {"Ctrl+C", 'C', FCONTROL}, {"Ctrl+F", 'F', FCONTROL},
        {"Ctrl+G", 'G', FCONTROL}, {"Ctrl+L", 'L', FCONTROL}, {"Ctrl+M", 'M', FCONTROL},
        {"Ctrl+N", 'N', FCONTROL}, {"Ctrl+R", 'R', FCONTROL}, {"Ctrl+S", 'S', FCONTROL}};
    EffectWatch watch(s);
    std::vector<std::string> effects;
    for (const Key& key : kKeys) {
        const std::string effect = watch.Of([&s, &key] {
            // As a user would, after the file dialog closed: the window is active again.
            QWidget* dialog = s.MainDialog->widget;
            dialog->activateWindow();
            QApplication::setActiveWindow(dialog);
            InjectKey(s.MainDialog, key.key, key.modifiers);
        });
        if (!effect.empty()) effects.push_back(std::string(key.name) + " " + effect);
    }
    return Joined(effects);
}

Observed ObserveRun(const ViewerBuild& build) {
    Observed seen;
    ViewerRun program(build);
    // Both default pictures, readable and of one size, so the texts differ only in form.
    EXPECT_TRUE(WritePicture(program.Folder().File("images/foot.jpg"), 640, 480));
    EXPECT_TRUE(WritePicture(program.Folder().File("images/foot.bmp"), 640, 480));
    const std::string mixed = program.Folder().File("mixed");
    for (const char* name : {"a.bmp", "B.BMP", "c.png", "d.jpg"})
        EXPECT_TRUE(WritePicture(mixed + "/" + name, 8, 8));
    WriteWholeFile(mixed + "/e.txt", "text");
    std::filesystem::create_directories(mixed + "/sub");
    program.Run("", [&seen, &mixed](ViewerState& s) {
        ProcessPendingMessages();  // the placement settles
        seen["caption"] = GetWindowText(s.MainDialog);
        const Rect outer = GetWindowRect(s.MainDialog);
        seen["placement"] = std::to_string(outer.left) + "," + std::to_string(outer.top) + " " +
                            std::to_string(outer.Width()) + "x" + std::to_string(outer.Height());
        seen["file status"] = GetStatusText(s.StatusBar, 0);
        seen["display status"] =
            std::regex_replace(GetStatusText(s.StatusBar, 1), std::regex("[0-9]+"), "#");
        seen["file name status"] = GetStatusText(s.StatusBar, 3);
        seen["animation timer"] = AnimationTimerId(s);
        seen["display mouse"] = WhoTakesTheDisplaysMouse(s);
        ObserveFileDialog(s, mixed, seen);
        seen["next walk"] = NextWalk(s, mixed);
        seen["decay label"] = GetWindowText(GetDlgItem(s.MainDialog, 510));
        seen["toolbar"] = ToolbarButtons(s);
        seen["tooltips"] = ToolTips(s);
        seen["drop-down"] = DropDownItems(s);
        seen["keys"] = KeyEffects(s);
        seen["commands"] = CommandEffects(s);
        seen["marks"] = Marks(s);
    });
    seen["keys written"] = KeyList(ReadWholeFile(program.IniPath()));
    return seen;
}

struct Difference {
    const char* name;
    const char* what;
    std::string main;
    std::string lite;
};

void PrintTo(const Difference& d, std::ostream* os) {
    *os << d.name;
}

class CompactBuildDifference : public ::testing::TestWithParam<Difference> {
  protected:
    static void SetUpTestSuite() {
        seenMain_ = ObserveRun(kMainBuild);
        seenLite_ = ObserveRun(kLiteBuild);
    }
    static Observed seenMain_;
    static Observed seenLite_;
};

Observed CompactBuildDifference::seenMain_;
Observed CompactBuildDifference::seenLite_;

TEST_P(CompactBuildDifference, IsSeenInTheRunningDialog) {
    const Difference& d = GetParam();
    EXPECT_EQ(seenMain_[d.what], d.main) << "plashwell";
    EXPECT_EQ(seenLite_[d.what], d.lite) << "plashwell-lite";
}

// The tooltip texts, by command, in the order of each build's ids from its first command on.
enum Tip { kNew, kCopy, kClear, kFit, kLock, kRain, kMap, kGray, kNext, kSettings, kHelp };
const char* const kTipTexts[] = {"Select New Background",
                                 "Copy Image to Clipboard",
                                 "Clear All Ripples (Leave Background Intact)",
                                 "Resize Dialog to Fit Image",
                                 "Lock Image (Stop Animation)",
                                 "Enable Rain Drops",
                                 "Display Data Map (Image Zoom or Contour Map)",
                                 "Display Image as Gray Scale",
                                 "View Next Image",
                                 "Toggle Display of TrackBars",
                                 "Open Online Help Page"};
const std::vector<Tip> kMainToolTipOrder{kNew, kCopy, kClear, kFit,      kLock, kRain,
                                         kMap, kGray, kNext,  kSettings, kHelp};
const std::vector<Tip> kLiteToolTipOrder{kNew,  kCopy, kClear, kFit,      kLock,
                                         kRain, kGray, kNext,  kSettings, kHelp};

std::string ToolTipsFrom(int firstId, const std::vector<Tip>& order) {
    std::vector<std::string> tips;
    for (std::size_t i = 0; i < order.size(); ++i)
        tips.push_back(std::to_string(firstId + static_cast<int>(i)) + " " + kTipTexts[order[i]]);
    return Joined(tips);
}

const std::string kLiteKeys =
    "Left,Top,Width,Height,FileName,LockImage,BGColor,GrayScale,RipRad,Disturb,Decay,Refract,"
    "Interval,Rain,ShowTrackBars,TBH";
const std::string kMapKeys =
    "MapCell,MapX,MapY,MapW,MapH,MapAsColor,AutoFit,MapDialogX,MapDialogY,MapDialogW,MapDialogH";

INSTANTIATE_TEST_SUITE_P(
    Builds, CompactBuildDifference,
    ::testing::Values(
        Difference{"Caption", "caption", "Plashwell   v2.0", "Plashwell   v1.13"},
        Difference{"DefaultPlacement", "placement", "300,300 500x330", "100,100 500x485"},
        Difference{"DefaultPicture", "file name status", "  foot.jpg", "  foot.bmp"},
        Difference{"FileSizeText", "file status", "File:  640 x 480", "File:  640x 480"},
        Difference{"DisplaySizeText", "display status", "Display:  # x #", "Display:  #x #"},
        Difference{"TimerId", "animation timer", "531", "528"},
        Difference{"DisplayMouse", "display mouse", "display", "dialog"},
        Difference{"OpenFilter", "dialog filters", "Image Files (*.bmp, *.jpg, *.png, *.gif)",
                   "Image Files (*.bmp)"},
        Difference{"OpenListing", "dialog lists", "B.BMP|a.bmp|c.png|d.jpg|sub", "B.BMP|a.bmp|sub"},
        Difference{"NextWalk", "next walk", "B.BMP|c.png|d.jpg", "B.BMP|a.bmp|B.BMP"},
        Difference{"DecayLabel", "decay label", "Decay Rate (1-100):   90", "Decay (1-100):   90"},
        Difference{"Toolbar", "toolbar",
                   "516 New|524 Next|-|518 Clear|517 Copy|519 Fit|-|522 Map|520 Lock|521 Rain|"
                   "523 Gray|525 Settings|526 Help",
                   "515 New|522 Next|-|517 Clear|516 Copy|518 Fit|-|519 Lock|520 Rain|"
                   "521 GrayScale|523 Settings|524 Help"},
        Difference{"Tooltips", "tooltips", ToolTipsFrom(516, kMainToolTipOrder),
                   ToolTipsFrom(515, kLiteToolTipOrder)},
        Difference{"DropDown", "drop-down",
                   "527 Apply Default Settings|530 -|528 Display Image on Map",
                   "525 Apply Default Settings"},
        Difference{"Keys", "keys",
                   "F1 Help|Ctrl+C Copy|Ctrl+F Fit|Ctrl+G Gray|Ctrl+L Lock|Ctrl+M Map|Ctrl+N New|"
                   "Ctrl+R Rain|Ctrl+S Settings",
                   "F1 Help|Ctrl+C Copy|Ctrl+N New"},
        Difference{"Commands", "commands",
                   "516 New|517 Copy|518 Clear|519 Fit|520 Lock|521 Rain|522 Map|523 Gray|"
                   "524 Next|525 Settings|526 Help|527 Defaults|528 MapAsColor",
                   "515 New|516 Copy|517 Clear|518 Fit|519 Lock|520 Rain|521 Gray|522 Next|"
                   "523 Settings|524 Help|525 Defaults"},
        Difference{"Marks", "marks", "520|521|522|523", "519|520|521"},
        Difference{"KeysWritten", "keys written", kLiteKeys + "," + kMapKeys, kLiteKeys}),
    [](const ::testing::TestParamInfo<Difference>& param) { return param.param.name; });

// --- Mouse input through the main dialog ---------------------------------------------------

struct Point {
    int x, y;
};

// Where a stroke runs, in the main dialog's client area, from the running layout.
using Stroke = std::vector<Point> (*)(const ViewerState&, const Rect& client);

struct MouseCase {
    const char* name;
    const char* ini;  // added to the picture and window of every case
    Stroke stroke;
    WParam buttons;
    bool reaches;  // the stroke's points, taken as display positions, would splash the field
    bool ripples;  // and they do
};

void PrintTo(const MouseCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr int kRadius = 15;

class CompactBuildMouse : public ::testing::TestWithParam<MouseCase> {};

// Cells the stroke's splashes cover, each Disturb times the number of splashes on it.
std::vector<std::int32_t> ExpectedHeights(const ViewerState& s, const std::vector<Point>& stroke) {
    const int w = s.Field.DisplayW;
    const int h = s.Field.DisplayH;
    std::vector<std::int32_t> heights(static_cast<std::size_t>(w) * h, 0);
    for (const Point& p : stroke) {
        const int px = p.x - s.OffsetX;
        const int py = p.y - s.OffsetY;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                if (std::abs(x - px) <= kRadius && std::abs(y - py) <= kRadius)
                    heights[static_cast<std::size_t>(y) * w + x] += s.Params.Disturb;
            }
        }
    }
    return heights;
}

// "" when the heights match, else how many cells differ and the first of them.
std::string Mismatch(const ViewerState& s, const std::vector<std::int32_t>& got,
                     const std::vector<std::int32_t>& expected) {
    std::size_t count = 0;
    std::string first;
    for (std::size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        if (got[i] == expected[i]) continue;
        if (count++ == 0) {
            const std::size_t w = static_cast<std::size_t>(s.Field.DisplayW);
            first = " first at (" + std::to_string(i % w) + ", " + std::to_string(i / w) +
                    "): " + std::to_string(got[i]) + " for " + std::to_string(expected[i]);
        }
    }
    if (got.size() != expected.size()) return "sizes differ";
    return count == 0 ? "" : std::to_string(count) + " cells differ," + first;
}

std::vector<std::int32_t> SplashedHeights(const ViewerState& s) {
    const auto begin = s.Field.Heights.begin() + s.Field.CurOff;
    return {begin, begin + static_cast<std::ptrdiff_t>(s.Field.DisplayW) * s.Field.DisplayH};
}

TEST_P(CompactBuildMouse, StirsOnlyFromTheDialogsOwnArea) {
    const MouseCase& c = GetParam();
    ViewerRun program(kLiteBuild);
    EXPECT_TRUE(WritePicture(program.Folder().File("square.bmp"), 100, 100));
    // A wide window: the square picture leaves margins left and right of the display.
    const std::string ini =
        "[All]\nWidth= 1400\nHeight= 400\nFileName=square.bmp\nRipRad= " + std::to_string(kRadius) +
        "\n" + c.ini;
    program.Run(ini, [&c](ViewerState& s) {
        ASSERT_EQ(s.ImageW, 100);
        ASSERT_GT(s.OffsetX, 2 * kRadius);
        const Rect client = GetClientRect(s.MainDialog);
        const std::vector<Point> stroke = c.stroke(s, client);
        const std::vector<std::int32_t> reached = ExpectedHeights(s, stroke);
        ASSERT_EQ(
            std::any_of(reached.begin(), reached.end(), [](std::int32_t v) { return v != 0; }),
            c.reaches);
        ResizeWindow(s);  // a flat field, and no tick until the stroke is done
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            const MouseAction action = c.buttons == 0
                                           ? MouseAction::Move
                                           : (i == 0 ? MouseAction::Press : MouseAction::Move);
            InjectMouse(s.MainDialog, action, stroke[i].x, stroke[i].y, c.buttons);
        }
        if (c.buttons != 0) {
            const Point last = stroke.back();
            InjectMouse(s.MainDialog, MouseAction::Release, last.x, last.y, c.buttons);
        }
        const std::vector<std::int32_t> expected =
            c.ripples ? reached : std::vector<std::int32_t>(reached.size(), 0);
        EXPECT_EQ(Mismatch(s, SplashedHeights(s), expected), "");
    });
}

std::vector<Point> OverThePicture(const ViewerState& s, const Rect&) {
    return {{s.OffsetX + 40, s.OffsetY + 50}, {s.OffsetX + 48, s.OffsetY + 53}};
}

// Along the outside of the left edge, close enough for the squares to reach into the field.
std::vector<Point> BesideTheLeftEdge(const ViewerState& s, const Rect&) {
    return {{s.OffsetX - 4, s.OffsetY + 100},
            {s.OffsetX - 4, s.OffsetY + 110},
            {s.OffsetX - 9, s.OffsetY + 120}};
}

std::vector<Point> BeyondTheRadius(const ViewerState& s, const Rect&) {
    return {{s.OffsetX - kRadius - 1, s.OffsetY + 60}, {s.OffsetX - kRadius - 8, s.OffsetY + 70}};
}

// Within the radius of the bottom rows, but over the status bar, which keeps its input.
std::vector<Point> OverTheStatusBar(const ViewerState& s, const Rect& client) {
    return {{s.OffsetX + 40, client.Height() - 12}, {s.OffsetX + 60, client.Height() - 12}};
}

// Over the toolbar's own area, right of its buttons, just above the display's top row.
std::vector<Point> OverTheToolbar(const ViewerState& s, const Rect&) {
    int right = 0;
    for (const int id : s.build->commands->buttons)
        right = std::max(right, GetToolbarItemRect(s.ToolbarWindow, id).right);
    const int x = std::max(right + 10, s.OffsetX + 10);
    EXPECT_LT(x + 20, s.OffsetX + s.DisplayW);
    const int y = GetClientRect(s.ToolbarWindow).Height() - 3;
    return {{x, y}, {x + 20, y}};
}

INSTANTIATE_TEST_SUITE_P(
    Strokes, CompactBuildMouse,
    ::testing::Values(MouseCase{"OverThePicture", "", OverThePicture, MK_LBUTTON, true, true},
                      MouseCase{"BesideTheLeftEdge", "", BesideTheLeftEdge, MK_LBUTTON, true, true},
                      MouseCase{"BeyondTheRadius", "", BeyondTheRadius, MK_LBUTTON, false, true},
                      MouseCase{"OverTheStatusBar", "", OverTheStatusBar, MK_LBUTTON, true, false},
                      MouseCase{"OverTheToolbar", "", OverTheToolbar, MK_LBUTTON, true, false},
                      MouseCase{"RightButton", "", OverThePicture, MK_RBUTTON, true, false},
                      MouseCase{"NoButton", "", OverThePicture, 0, true, false},
                      MouseCase{"Locked", "LockImage= 1\n", OverThePicture, MK_LBUTTON, true,
                                false}),
    [](const ::testing::TestParamInfo<MouseCase>& param) { return param.param.name; });

// --- The settings file ---------------------------------------------------------------------

TEST(CompactBuildSettings, DataMapKeysStayAsTheyWereAndTheOthersAreRewritten) {
    ViewerRun program(kLiteBuild);
    program.Run("[All]\nMapCell=25\nMapX=-4\nAutoFit=0\nMapDialogH=7\nDecay=77\nRain=1\n",
                [](ViewerState& s) {
                    EXPECT_EQ(s.Params.Decay, 77);
                    EXPECT_EQ(s.MapCell, 0);  // not read
                });
    const std::string saved = ReadWholeFile(program.IniPath());
    for (const char* kept : {"MapCell=25", "MapX=-4", "AutoFit=0", "MapDialogH=7"})
        EXPECT_TRUE(HasLine(saved, kept)) << kept << " in\n" << saved;
    EXPECT_TRUE(HasLine(saved, "Decay= 77"));
    EXPECT_TRUE(HasLine(saved, "Rain= 1"));
    EXPECT_TRUE(HasLine(saved, "TBH= 55"));
    EXPECT_TRUE(HasLine(saved, "FileName=images\\foot.bmp"));
    EXPECT_EQ(saved.find("MapY"), std::string::npos);  // a missing map key is not added
}

// --- Starting without a readable picture ----------------------------------------------------

struct NoPictureCase {
    const char* name;
    const char* fileName;
    void (*prepare)(const TempFolder&);
};

void PrintTo(const NoPictureCase& c, std::ostream* os) {
    *os << c.name;
}

class CompactBuildWithoutPicture : public ::testing::TestWithParam<NoPictureCase> {};

TEST_P(CompactBuildWithoutPicture, ShowsAnEmptyDisplayAndTakesTheNextBitmap) {
    const NoPictureCase& c = GetParam();
    ViewerRun program(kLiteBuild);
    c.prepare(program.Folder());
    const std::string ini = std::string("[All]\nRain= 1\nFileName=") + c.fileName + "\n";
    program.Run(ini, [&program](ViewerState& s) {
        EXPECT_EQ(s.ImageW, 0);
        EXPECT_EQ(s.ImageH, 0);
        EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  0x 0");
        EXPECT_EQ(GetStatusText(s.StatusBar, 1), "Display:  500x 220");
        const Rect display = GetClientRect(s.DisplayControl);
        EXPECT_EQ(display.Width(), 500);
        EXPECT_EQ(display.Height(), 220);
        // One colour, and not the display's red: the dialog's own background.
        ASSERT_EQ(s.OutSnapshot.PixelCount(), 500u * 220u);
        const std::uint32_t first = s.OutSnapshot.Pixels()[0];
        EXPECT_NE(first, 0x00FF0000u);
        EXPECT_TRUE(std::all_of(s.OutSnapshot.Pixels(),
                                s.OutSnapshot.Pixels() + s.OutSnapshot.PixelCount(),
                                [first](std::uint32_t p) { return p == first; }));

        // Rain, ticks and a drag run on and change nothing.
        const std::int32_t ticks = s.RainCounter;
        EXPECT_TRUE(WaitUntil([&s, ticks] { return s.RainCounter > ticks + 6; }));
        InjectMouse(s.MainDialog, MouseAction::Press, s.OffsetX + 50, s.OffsetY + 50, MK_LBUTTON);
        InjectMouse(s.MainDialog, MouseAction::Move, s.OffsetX + 60, s.OffsetY + 50, MK_LBUTTON);
        EXPECT_EQ(s.Field.DisplayW, 0);
        EXPECT_EQ(s.OutSnapshot.Pixels()[0], first);

        // Fit sizes the window to the empty area.
        FitDialog(s);
        ProcessPendingMessages();
        const Rect client = GetClientRect(s.MainDialog);
        EXPECT_EQ(client.Width(), 500);
        EXPECT_EQ(client.Height(), s.TBH + 220 + kStatusAllowance);

        // New with a bitmap chosen shows it; Next goes on to the following bitmap.
        const std::string images = program.Folder().File("images/");
        EXPECT_TRUE(WritePicture(images + "later.bmp", 80, 40));
        EXPECT_TRUE(WritePicture(images + "other.bmp", 30, 20));
        s.ImagesFolder = images;
        SetOpenFileResponder([&images](const OpenFileDialogView&) {
            return OpenFileAnswer{false, images + "later.bmp"};
        });
        SelectAndLoad(s);
        SetOpenFileResponder({});
        ResizeWindow(s);
        EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  80x 40");
        EXPECT_GT(s.Field.DisplayW, 0);
        ViewNext(s);
        LoadBgImage(s);
        ResizeWindow(s);
        EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  30x 20");
    });
}

void NothingThere(const TempFolder&) {}

void PngPicture(const TempFolder& folder) {
    EXPECT_TRUE(WritePicture(folder.File("photo.png"), 64, 48));
}

void BrokenBitmap(const TempFolder& folder) {
    WriteWholeFile(folder.File("broken.bmp"), "BM this is not a bitmap");
}

void FolderNamedLikeABitmap(const TempFolder& folder) {
    std::filesystem::create_directories(folder.File("images/foot.bmp"));
}

INSTANTIATE_TEST_SUITE_P(
    FirstFiles, CompactBuildWithoutPicture,
    ::testing::Values(NoPictureCase{"MissingDefault", "images\\foot.bmp", NothingThere},
                      NoPictureCase{"PngNamedInTheIni", "photo.png", PngPicture},
                      NoPictureCase{"BrokenBitmap", "broken.bmp", BrokenBitmap},
                      NoPictureCase{"Folder", "images\\foot.bmp", FolderNamedLikeABitmap}),
    [](const ::testing::TestParamInfo<NoPictureCase>& param) { return param.param.name; });

}  // namespace
