// plashwell-lite beside plashwell, both running in real dialogs: every difference of the
// compact build read from what the running programs show and do, one table for the two.
#include "viewer/main_dialog.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <sstream>
#include <utility>
#include <vector>

#include "platform/accelerators.h"
#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "platform/menu.h"
#include "platform/qt/qt_window.h"
#include "platform/toolbar.h"
#include "platform/tooltips.h"
#include "platform/url_opener.h"
#include "tests/support/viewer_run.h"
#include "viewer/animation_timer.h"
#include "viewer/commands.h"
#include "viewer/display_geometry.h"
#include "viewer/image_choosing.h"
#include "viewer/image_loading.h"

namespace {

// The keys of section "All" in the order the file holds them.
std::string KeyList(const std::string& text) {
    // Collects what stands before the first "=" of each line. "[All]", "Left= 300" and "Top= 300"
    // give "Left,Top": the section line has no "=" and is skipped. Order is kept, since the
    // expected lists are compared as text.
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

using Observed = std::map<std::string, std::string>;

// Mouse messages that reached the display control's own procedure.
int displayMouseMessages = 0;
// The procedure that was in place before CountingDisplayProc. It has to be a global, because a
// window procedure is a plain function and can capture nothing.
WindowProc displayProc = nullptr;

// Counts and passes everything on, so the display control behaves as it does without the counter.
std::intptr_t CountingDisplayProc(WindowHandle window, std::uint32_t message, WParam wParam,
                                  LParam lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE) ++displayMouseMessages;
    return CallWindowProc(displayProc, window, message, wParam, lParam);
}

// Which of the two timer ids the animation runs on: the one the dialog holds running at the
// animation's period while rain keeps the water moving (still water stops it).
std::string AnimationTimerId(ViewerState& s) {
    const std::int32_t rain = std::exchange(s.RainOn, 1);
    WakeAnimation(s);
    EXPECT_TRUE(WaitUntil([&s] { return s.RainCounter > 0; }));
    std::string id = "none";
    for (int candidate : {528, 531}) {
        const auto& timers = s.MainDialog->timers;
        const auto found = timers.find(static_cast<WParam>(candidate));
        if (found != timers.end() && found->second->isActive() &&
            found->second->interval() == std::max(s.Params.Interval, 1)) {
            id = std::to_string(candidate);
        }
    }
    s.RainOn = rain;
    return id;
}

std::string WhoTakesTheDisplaysMouse(ViewerState& s) {
    // The counter is a global used by the runs of both builds, so it starts from 0 each time.
    displayMouseMessages = 0;
    // The former procedure is stored before the first mouse message is injected, because the
    // counting procedure calls it for each message.
    displayProc = SetWindowProc(s.DisplayControl, CountingDisplayProc);
    const int x = s.DisplayW / 2;
    const int y = s.DisplayH / 2;
    InjectMouse(s.DisplayControl, MouseAction::Press, x, y, MK_LBUTTON);
    InjectMouse(s.DisplayControl, MouseAction::Move, x + 4, y, MK_LBUTTON);
    InjectMouse(s.DisplayControl, MouseAction::Release, x + 4, y, MK_LBUTTON);
    // Put back before returning, so that later observations see the control with its own
    // procedure.
    SetWindowProc(s.DisplayControl, displayProc);
    // Without a single press or move counted, the display's own procedure was passed by, which is
    // reported as the dialog taking the mouse.
    return displayMouseMessages > 0 ? "display" : "dialog";
}

// {"a", "b"} becomes "a|b" and an empty list becomes "". The separator depends on what has been
// joined so far, so an empty text at the front leaves no mark.
std::string Joined(const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) joined += (joined.empty() ? "" : "|") + text;
    return joined;
}

// The open dialog's filters and what it lists of a folder of mixed files, then cancelled.
void ObserveFileDialog(ViewerState& s, const std::string& folder, Observed& seen) {
    SetOpenFileResponder([&seen](const OpenFileDialogView& view) {
        seen["dialog filters"] = Joined(view.filters);
        // Sorted in a copy so that the result does not depend on the listing's own order.
        // Comparison is by character code, which puts "B.BMP" before "a.bmp".
        std::vector<std::string> listed = view.listed;
        std::sort(listed.begin(), listed.end());
        seen["dialog lists"] = Joined(listed);
        // The dialog is cancelled, so looking at it does not load another picture.
        return OpenFileAnswer{true, ""};
    });
    // The current file name decides which folder the dialog shows, so it is set before the dialog
    // is opened.
    s.FileName = folder + "/a.bmp";
    SelectAndLoad(s);
    // Removed here because the responder holds a reference to the caller's results.
    SetOpenFileResponder({});
}

// Three steps of Next through the same folder.
std::string NextWalk(ViewerState& s, const std::string& folder) {
    // Each step starts from the name the step before left behind. From a.bmp, the main build
    // reaches B.BMP, c.png and d.jpg, while the compact build, which takes bitmaps only, goes
    // round: B.BMP, a.bmp, B.BMP.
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
// The loops include both ends. The range is wider than either build's commands, so an id that
// answers unexpectedly shows up in the results too.
constexpr int kLastId = 545;

// The toolbar left to right: each button's id and text, "-" where a separator parts them.
std::string ToolbarButtons(const ViewerState& s) {
    std::vector<std::pair<Rect, int>> buttons;
    for (int id = kFirstId; id <= kLastId; ++id) {
        const Rect rect = GetToolbarItemRect(s.ToolbarWindow, id);
        // An id with no button has no width and is left out.
        if (rect.Width() > 0) buttons.emplace_back(rect, id);
    }
    // Ids do not follow the position on the toolbar: in the main build 524 comes second. Sorting
    // by the left edge gives the order a user sees.
    std::sort(buttons.begin(), buttons.end(),
              [](const auto& a, const auto& b) { return a.first.left < b.first.left; });
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        // A gap of 10 or more counts as a separator: buttons ending at 84 and starting at 103 get
        // a "-" between them. The first button has no neighbour to measure from.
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
        // Sent to the dialog as a notification, so the path from the dialog to the answer is
        // tested and not just the lookup.
        SendMessage(s.MainDialog, WM_NOTIFY, 0, reinterpret_cast<LParam>(&info));
        // Reads the text through the pointer, since an answer may point it at another string
        // instead of filling the buffer. A null pointer or an empty text means that the id has no
        // tooltip.
        if (info.lpszText != nullptr && info.lpszText[0] != '\0')
            answered.push_back(std::to_string(id) + " " + info.lpszText);
    }
    return Joined(answered);
}

std::string DropDownItems(const ViewerState& s) {
    std::vector<std::string> items;
    // Goes by position and not by id, so separators are included; the main build's appears as "530
    // -".
    for (int i = 0; i < GetMenuItemCount(s.SettingsMenu); ++i) {
        items.push_back(std::to_string(GetMenuItemId(s.SettingsMenu, i)) + " " +
                        GetMenuItemText(s.SettingsMenu, i));
    }
    return Joined(items);
}

// The check marks SetMenus sets with every flag on.
std::string Marks(ViewerState& s) {
    // The flags are set directly, not by commands, so the marks seen afterwards come from
    // SetMenus.
    s.LockImage = s.RainOn = s.GrayScale = 1;
    s.MapShown = s.build->hasDataMap ? 1 : 0;  // the compact build never has it open
    SetMenus(s);
    ProcessPendingMessages();
    std::vector<std::string> checked;
    for (int id = kFirstId; id <= kLastId; ++id) {
        const std::intptr_t state = SendMessage(s.ToolbarWindow, TB_GETSTATE, id, 0);
        // A negative state has to be ruled out first: -1 has every bit set and would read as a
        // checked button.
        if (state >= 0 && (state & TBSTATE_CHECKED) != 0) checked.push_back(std::to_string(id));
    }
    // The flags go back to 0 so that what is observed next does not start out locked or raining.
    s.LockImage = s.RainOn = s.GrayScale = s.MapShown = 0;
    return Joined(checked);
}

// What one command did, told by what it changed; "" when nothing could be seen.
class EffectWatch {
  public:
    // Takes over the URL opener and the file dialog for as long as the object lives. Both handlers
    // count and the dialog is cancelled, so no browser and no waiting dialog can get in the way.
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
    // Not copyable, because the installed handlers hold this object's address and the destructor
    // removes them; a copy would remove them while the first object still counts on them.
    EffectWatch(const EffectWatch&) = delete;
    EffectWatch& operator=(const EffectWatch&) = delete;

    // Sets up a known start, runs the action and names the first difference found. The order of
    // the checks matters, as one command can change several things: Settings also changes the
    // window, so its flag is asked before the size, and a cancelled New also clears the field, so
    // the dialog is asked before the ripples.
    std::string Of(const std::function<void()>& act) {
        ProcessPendingMessages();
        // Comes before the splash because resizing builds the field anew; the other way round,
        // each action would look like Clear.
        ResizeWindow(s_);
        // Only a rebuilt field loses it; a tick only spreads it.
        Splash(s_.Field, s_.DisplayW / 2, s_.DisplayH / 2, 2, 100);
        s_.Params.Decay = 3;  // only the defaults bring back 90
        // An image found on the clipboard afterwards must then have come from this action and not
        // from an earlier Copy.
        EmptyClipboard();
        // Reset after the pending messages were handled, so a late effect of the previous action
        // is not counted for this one.
        helpOpened_ = dialogShown_ = 0;
        // A copy of the whole state; the comparisons below need just a few of its values.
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
        // Decay was set to 3 above, so the defaults show as a change to 90 even when they were
        // applied before.
        if (s_.Params.Decay != before.Params.Decay) return "Defaults";
        if (s_.FileName != before.FileName) return "Next";
        if (helpOpened_ != 0) return "Help";
        if (dialogShown_ != 0) return "New";
        if (!QGuiApplication::clipboard()->image().isNull()) return "Copy";
        if (now.Width() != client.Width() || now.Height() != client.Height()) return "Fit";
        // Asked last, since other commands leave the field flat as well. It counts as Clear only
        // when nothing else has changed.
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
        const std::string effect = watch.Of([&s, id] {
            SendMessage(s.MainDialog, WM_COMMAND, static_cast<WParam>(id), 0);
            // Gray and Next show their picture once it is decoded.
            EXPECT_TRUE(AwaitPicture());
        });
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
            Activate(s.MainDialog);
            InjectKey(s.MainDialog, key.key, key.modifiers);
            EXPECT_TRUE(AwaitPicture());
        });
        if (!effect.empty()) effects.push_back(std::string(key.name) + " " + effect);
    }
    return Joined(effects);
}

// A single cell splashed with 512 on a flat field, after one tick: damped by a tenth, and
// rounded as the build's step rounds.
std::string OneTickAfterASplash(ViewerState& s) {
    // EffectWatch leaves Decay at 3, so the defaults have to return before the tick; then the
    // field is rebuilt flat at the same size.
    s.Params = kDefaultRippleParams;
    ResizeWindow(s);
    const int x = s.Field.DisplayW / 2;
    const int y = s.Field.DisplayH / 2;
    Splash(s.Field, x, y, 0, 512);
    AnimationTick(s);
    const RippleField& f = s.Field;
    // 512 less a tenth is 460.8. The cell comes back with its sign turned, as -460 in the main
    // build and -461 in the compact one, so this single value shows how each build drops the
    // fraction.
    return std::to_string(f.Heights[static_cast<std::size_t>(f.PrevOff + y * f.DisplayW + x)]);
}

// Runs one build from start to end and collects each observation under the name that the table
// below uses. The order matters: texts of the fresh window are read first, and the steps that
// change files, flags and parameters follow.
Observed ObserveRun(const ViewerBuild& build) {
    Observed seen;
    ViewerRun program;
    // Both default pictures, readable and of one size, so the texts differ only in form.
    EXPECT_TRUE(WritePicture(program.Folder().File("images/foot.jpg"), 640, 480));
    EXPECT_TRUE(WritePicture(program.Folder().File("images/foot.bmp"), 640, 480));
    const std::string mixed = program.Folder().File("mixed");
    // B.BMP, in capitals, shows that endings match whatever their case; the .png and .jpg files
    // separate the two builds' filters.
    for (const char* name : {"a.bmp", "B.BMP", "c.png", "d.jpg"})
        EXPECT_TRUE(WritePicture(mixed + "/" + name, 8, 8));
    // The text file must not turn up in either listing. The folder made next is listed by the
    // dialog but passed over by Next.
    WriteWholeFile(mixed + "/e.txt", "text");
    std::filesystem::create_directories(mixed + "/sub");
    program.Run(
        "",
        [&seen, &mixed](ViewerState& s) {
            ProcessPendingMessages();  // the placement settles
            seen["caption"] = GetWindowText(s.MainDialog);
            const Rect outer = GetWindowRect(s.MainDialog);
            seen["placement"] = std::to_string(outer.left) + "," + std::to_string(outer.top) + " " +
                                std::to_string(outer.Width()) + "x" +
                                std::to_string(outer.Height());
            seen["file status"] = GetStatusText(s.StatusBar, 0);
            // Numbers become "#", so "500 x 220" reads "# x #". The sizes themselves depend on the
            // layout; the difference of interest is the blank before the x.
            seen["display status"] =
                std::regex_replace(GetStatusText(s.StatusBar, 1), std::regex("[0-9]+"), "#");
            seen["file name status"] = GetStatusText(s.StatusBar, 3);
            seen["animation timer"] = AnimationTimerId(s);
            seen["display mouse"] = WhoTakesTheDisplaysMouse(s);
            ObserveFileDialog(s, mixed, seen);
            seen["next walk"] = NextWalk(s, mixed);
            // Read before EffectWatch changes Decay, so that the label still shows the default of
            // 90.
            seen["decay label"] = GetWindowText(GetDlgItem(s.MainDialog, 510));
            seen["toolbar"] = ToolbarButtons(s);
            seen["tooltips"] = ToolTips(s);
            seen["drop-down"] = DropDownItems(s);
            seen["keys"] = KeyEffects(s);
            seen["commands"] = CommandEffects(s);
            seen["marks"] = Marks(s);
            seen["one tick after a splash"] = OneTickAfterASplash(s);
        },
        build);
    // Read after Run has returned, when the viewer has written its settings.
    seen["keys written"] = KeyList(ReadWholeFile(program.IniPath()));
    return seen;
}

// One row: the observation's name in what, and the text expected from each build. The name must be
// one that ObserveRun fills; any other reads as an empty text and fails.
struct Difference {
    const char* name;
    const char* what;
    std::string main;
    std::string lite;
};

// GoogleTest finds this function through the type's namespace and uses it to show a parameter, so
// a failure names the row instead of dumping its bytes.
void PrintTo(const Difference& d, std::ostream* os) {
    *os << d.name;
}

class CompactBuildDifference : public ::testing::TestWithParam<Difference> {
  protected:
    // Runs each build once for the whole suite, one after the other, and all rows read the same
    // results. Starting two viewers for each row would be far slower.
    static void SetUpTestSuite() {
        seenMain_ = ObserveRun(kMainBuild);
        seenLite_ = ObserveRun(kLiteBuild);
    }
    static Observed seenMain_;
    static Observed seenLite_;
};

// Static members that are not inline need a definition outside the class.
Observed CompactBuildDifference::seenMain_;
Observed CompactBuildDifference::seenLite_;

TEST_P(CompactBuildDifference, IsSeenInTheRunningDialog) {
    const Difference& d = GetParam();
    EXPECT_EQ(seenMain_[d.what], d.main) << "plashwell";
    EXPECT_EQ(seenLite_[d.what], d.lite) << "plashwell-lite";
}

// The tooltip texts, by command, in the order of each build's ids from its first command on.
enum Tip { kNew, kCopy, kClear, kFit, kLock, kRain, kMap, kGray, kNext, kSettings, kHelp };
// Indexed by Tip, so the texts must stay in the order of the enumerators.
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
// Position gives the id, counted from the build's first command. Leaving out kMap in the compact
// order moves all that follows: Gray is 516 + 7 = 523 in one build and 515 + 6 = 521 in the other.
const std::vector<Tip> kMainToolTipOrder{kNew, kCopy, kClear, kFit,      kLock, kRain,
                                         kMap, kGray, kNext,  kSettings, kHelp};
const std::vector<Tip> kLiteToolTipOrder{kNew,  kCopy, kClear, kFit,      kLock,
                                         kRain, kGray, kNext,  kSettings, kHelp};

// With 515 and the compact order, the result starts "515 Select New Background|516 Copy Image to
// Clipboard", the same form that ToolTips gives for the running program.
std::string ToolTipsFrom(int firstId, const std::vector<Tip>& order) {
    std::vector<std::string> tips;
    for (std::size_t i = 0; i < order.size(); ++i)
        tips.push_back(std::to_string(firstId + static_cast<int>(i)) + " " + kTipTexts[order[i]]);
    return Joined(tips);
}

// In the order of the file, which the comparison includes. The main build writes these same keys
// first and then the map's, so its expected list is put together from both strings.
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
                   "527 Apply Default Settings|530 -|528 Display Image on Map|567 -|"
                   "566 Step Through Folder by Itself",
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
        Difference{"StepRounding", "one tick after a splash", "-460", "-461"},
        Difference{"KeysWritten", "keys written", kLiteKeys + "," + kMapKeys, kLiteKeys}),
    [](const ::testing::TestParamInfo<Difference>& param) { return param.param.name; });

}  // namespace
