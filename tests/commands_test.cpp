// The main viewer's commands in a running viewer: each id's effect, the keys, the flags and
// their check marks, tooltips from the command table, and the Settings drop-down.
#include "viewer/commands.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "platform/accelerators.h"
#include "platform/coordinates.h"
#include "platform/file_dialog.h"
#include "platform/menu.h"
#include "platform/qt/qt_window.h"
#include "platform/toolbar.h"
#include "platform/tooltips.h"
#include "platform/trackbar.h"
#include "platform/url_opener.h"
#include "system/files.h"
#include "tests/support/viewer_run.h"
#include "viewer/display_geometry.h"
#include "viewer/help_address.h"
#include "viewer/main_toolbar.h"

namespace {

// True when each height is 0. A field with no cells would pass too, so the tests put a splash in
// the field before they use this to tell a cleared field from an untouched one.
bool FieldIsFlat(const ViewerState& state) {
    return std::all_of(state.Field.Heights.begin(), state.Field.Heights.end(),
                       [](std::int32_t h) { return h == 0; });
}

// SendMessage returns after the dialog has handled the command, so a test may read the state at
// once; effects that are posted still need ProcessPendingMessages. The function shares its name
// with the type in Command::Clear further down, which works because a name before :: is looked up
// without regard to functions.
void Command(const ViewerState& state, int id) {
    SendMessage(state.MainDialog, WM_COMMAND, static_cast<WParam>(id), 0);
}

// Looks at the checked bit alone, so a button that is also enabled or otherwise marked reads the
// same. Use it with ids the toolbar has: a result of -1 would have this bit set too.
bool Checked(const ViewerState& state, int id) {
    return (SendMessage(state.ToolbarWindow, TB_GETSTATE, static_cast<WParam>(id), 0) &
            TBSTATE_CHECKED) != 0;
}

// Shared between the URL opener the tests install and the checks that run later, which are handed
// nothing but the state. It outlives a test, so each user resets it first; no value means that the
// opener was not called, which differs from being called with an empty address.
std::optional<std::string>& OpenedAddress() {
    static std::optional<std::string> address;
    return address;
}

// What the state looks like to a user, to see that a command changed nothing else.
struct Visible {
    // The order of these members is the order of the initializer in Look, which fills them by
    // position. A new member has to be added at the same place in both.
    std::int32_t lock, rain, gray, panel, mapShown, mapAsColor, tbh, decay, interval, displayW;
    std::string file, status0;
    bool operator==(const Visible&) const = default;
};

// Takes values out of the state, so a result kept from before a command does not follow later
// changes. The ripple field is not part of it and needs its own check.
Visible Look(const ViewerState& s) {
    return {s.LockImage,       s.RainOn,     s.GrayScale, s.ShowTrackBars,
            s.MapShown,        s.MapAsColor, s.TBH,       s.Params.Decay,
            s.Params.Interval, s.DisplayW,   s.FileName,  GetStatusText(s.StatusBar, 0)};
}

// One row of the command table. The name becomes part of the test's name, where GoogleTest accepts
// letters, digits and underscores.
struct EffectCase {
    const char* name;
    int id;
    std::function<void(ViewerState&)> expect;  // checks the state after the command
};

class CommandEffects : public ViewerTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(CommandEffects, DoWhatTheirRowSays) {
    // The start values differ from what the commands lead to, so that each effect can be seen:
    // Decay 70 and Interval 60 are not the defaults 90 and 40, and the panel is shown so that
    // Settings has something to hide.
    Run("[All]\nShowTrackBars= 1\nDecay= 70\nInterval= 60\n", [](ViewerState& s) {
        // Without this splash the field could be flat already, and the rows that expect a cleared
        // field would pass with no command at work.
        Splash(s.Field, 20, 20, 3, 400);
        OpenedAddress().reset();
        SetUrlOpener([](const std::string& address) { OpenedAddress() = address; });
        // The answer stands for a cancelled dialog. It also keeps command 516 from waiting for a
        // user.
        SetOpenFileResponder([](const OpenFileDialogView&) { return OpenFileAnswer{true, {}}; });
        Command(s, GetParam().id);
        ProcessPendingMessages();
        SetOpenFileResponder({});
        SetUrlOpener({});
        GetParam().expect(s);
    });
}

// Shared by 516 and 518: a New that is cancelled must end just as Clear does. The picture width,
// the height 210 that goes with a shown panel, and the file text must be as they were, with the
// ripples gone.
void ExpectClearedOnly(ViewerState& s) {
    EXPECT_TRUE(FieldIsFlat(s));
    EXPECT_EQ(s.ImageW, 500);
    EXPECT_EQ(s.TBH, 210);
    EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  500 x 220");
}

INSTANTIATE_TEST_SUITE_P(
    Ids, CommandEffects,
    ::testing::Values(EffectCase{"new_cancelled_still_clears", 516, ExpectClearedOnly},
                      EffectCase{"clear_keeps_picture_window_and_texts", 518, ExpectClearedOnly},
                      EffectCase{"next_clears", 524,
                                 [](ViewerState& s) {
                                     // Laid out anew once the picture came.
                                     EXPECT_TRUE(AwaitPicture());
                                     EXPECT_TRUE(FieldIsFlat(s));
                                     EXPECT_NE(s.FileName, "images\\foot.jpg");
                                 }},
                      EffectCase{"fit_shows_the_picture_at_its_size", 519,
                                 [](ViewerState& s) {
                                     EXPECT_EQ(s.DisplayW, 500);
                                     EXPECT_EQ(s.DisplayH, 220);
                                 }},
                      EffectCase{"lock", 520, [](ViewerState& s) { EXPECT_EQ(s.LockImage, 1); }},
                      EffectCase{"rain", 521, [](ViewerState& s) { EXPECT_EQ(s.RainOn, 1); }},
                      EffectCase{"map_opens", 522,
                                 [](ViewerState& s) { EXPECT_EQ(s.MapShown, 1); }},
                      EffectCase{"gray_keeps_the_placeholder_in_colour", 523,
                                 [](ViewerState& s) {
                                     EXPECT_EQ(s.GrayScale, 1);
                                     EXPECT_EQ(s.ImageW, 500);
                                 }},
                      EffectCase{"settings_hides_the_panel", 525,
                                 [](ViewerState& s) {
                                     EXPECT_EQ(s.ShowTrackBars, 0);
                                     EXPECT_EQ(s.TBH, 55);
                                     EXPECT_TRUE(FieldIsFlat(s));
                                 }},
                      EffectCase{"help_opens_the_built_in_address", 526,
                                 [](ViewerState&) {
                                     ASSERT_TRUE(OpenedAddress().has_value());
                                     EXPECT_EQ(*OpenedAddress(), HelpAddress());
                                 }},
                      EffectCase{"apply_default_settings", 527,
                                 [](ViewerState& s) {
                                     EXPECT_EQ(s.Params.Decay, 90);
                                     EXPECT_EQ(s.Params.Interval, 40);
                                     EXPECT_EQ(TimerPeriod(s), 40);
                                     EXPECT_EQ(s.ShowTrackBars, 1);
                                 }},
                      EffectCase{"display_image_on_map", 528,
                                 [](ViewerState& s) { EXPECT_EQ(s.MapAsColor, 1); }}),
    [](const ::testing::TestParamInfo<EffectCase>& p) { return std::string(p.param.name); });

class Commands : public ViewerTest {};

TEST_F(Commands, GrayReloadsThePictureInGray) {
    const std::string picture = ProgramFolder() + "/images/lighthouse.jpg";
    Run("[All]\nFileName=" + picture + "\n", [](ViewerState& s) {
        Command(s, 523);
        EXPECT_EQ(s.GrayScale, 1);
        EXPECT_TRUE(AwaitPicture());
        const std::span<const std::uint32_t> pixels(s.BgSnapshot.Pixels(),
                                                    s.BgSnapshot.PixelCount());
        ASSERT_FALSE(pixels.empty());
        for (const std::uint32_t pixel : pixels) {
            ASSERT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF);
            ASSERT_EQ(pixel & 0xFF, (pixel >> 16) & 0xFF);
        }
    });
}

TEST_F(Commands, UnknownIdsDoNothing) {
    Run("", [](ViewerState& s) {
        Splash(s.Field, 20, 20, 3, 400);
        // Taken after the splash and before the first id, so one comparison at the end covers the
        // whole series. The last id, 0x10000 | 999, is 0x103E7, whose low word is the unknown 999.
        const Visible before = Look(s);
        OpenedAddress().reset();
        SetUrlOpener([](const std::string& address) { OpenedAddress() = address; });
        // 530 is the drop-down's separator; a key's high word does not make an id known.
        for (const int id : {0, 515, 529, 530, 531, 532, 999, 0x10000 | 999}) Command(s, id);
        ProcessPendingMessages();
        SetUrlOpener({});
        EXPECT_EQ(Look(s), before);
        // Look does not cover the ripples, so the splash must be seen to survive separately;
        // otherwise an unknown id that clears would go unnoticed.
        EXPECT_FALSE(FieldIsFlat(s));
        EXPECT_FALSE(OpenedAddress().has_value());
    });
}

// The check buttons of the main build and the flags they show.
struct Mark {
    int id;
    // A pointer to the member, so that one loop can read four different flags with s.*flag.
    std::int32_t ViewerState::*flag;
};
// These ids belong to the main build. The compact build has no Map button and numbers the others
// differently, so the table must not be used with it.
constexpr Mark kMarks[] = {{520, &ViewerState::LockImage},
                           {521, &ViewerState::RainOn},
                           {522, &ViewerState::MapShown},
                           {523, &ViewerState::GrayScale}};

// Finds the Qt button through its text, because the id is known to the toolbar and not to the
// widget. Texts must therefore be unique, and an id with an empty text is no use here: the
// drop-down arrow has an empty text as well and would match. The button still belongs to the
// toolbar.
QToolButton* ButtonOf(const ViewerState& s, int id) {
    const QString text = QString::fromStdString(GetToolbarButtonText(s.ToolbarWindow, id));
    for (QToolButton* button : s.ToolbarWindow->widget->findChildren<QToolButton*>()) {
        if (button->text() == text) return button;
    }
    return nullptr;
}

// Clicks at a point of the toolbar, as a user would.
void ClickToolbar(const ViewerState& s, int x, int y) {
    // Press and release go to the same point, in the toolbar's own coordinates, which are also
    // those of GetToolbarItemRect. The messages are then worked off so that the caller sees the
    // finished click.
    InjectMouse(s.ToolbarWindow, MouseAction::Press, x, y, MK_LBUTTON);
    InjectMouse(s.ToolbarWindow, MouseAction::Release, x, y, MK_LBUTTON);
    ProcessPendingMessages();
}

// Aims at the middle of the button: for a button from 10 to 50 the click lands at 30. On Settings,
// the arrow at the right end has to be hit by its own coordinates instead.
void ClickButton(const ViewerState& s, int id) {
    const Rect r = GetToolbarItemRect(s.ToolbarWindow, id);
    ClickToolbar(s, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// Presses the key together with Ctrl. The window is a parameter because keys are also sent to the
// map window.
void Key(WindowHandle window, std::uint16_t key) {
    InjectKey(window, key, FCONTROL);
    ProcessPendingMessages();
}

// One way of changing flags: the settings the viewer starts with, then the actions. It has no
// expected values, since the test compares each button with its flag, whatever the flag has
// become.
struct MarkCase {
    const char* name;
    const char* ini;
    std::function<void(ViewerState&)> act;
};

class CheckButtonMarks : public ViewerTest, public ::testing::WithParamInterface<MarkCase> {};

// Look, accessible state and flag agree after any way of changing the flag.
TEST_P(CheckButtonMarks, FollowTheirFlags) {
    Run(GetParam().ini, [](ViewerState& s) {
        // The dialog is made active before the action, as it would be for a user at the keyboard.
        Activate(s.MainDialog);
        ProcessPendingMessages();
        GetParam().act(s);
        ProcessPendingMessages();
        for (const Mark& mark : kMarks) {
            // A flag other than 0 counts as on, so the 2 from the settings_file row must show as
            // checked, just like a 1.
            const bool on = s.*mark.flag != 0;
            QToolButton* button = ButtonOf(s, mark.id);
            // Ends the test for a missing button, which the following lines would otherwise
            // dereference.
            ASSERT_NE(button, nullptr) << mark.id;
            EXPECT_EQ(button->isChecked(), on) << mark.id;  // what the style paints from
            EXPECT_EQ(Checked(s, mark.id), on) << mark.id;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
            // A screen reader takes the mark from here, so it has to agree with the flag as well
            // as with the painted look.
            EXPECT_EQ(accessible->state().checked != 0, on) << mark.id;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CheckButtonMarks,
    ::testing::Values(MarkCase{"key", "", [](ViewerState& s) { Key(s.MainDialog, 'L'); }},
                      MarkCase{"key_then_click", "",
                               [](ViewerState& s) {
                                   // The key turns Rain on and the click turns it off again. An
                                   // even number of changes matters: a mark that ignored one of
                                   // the two paths would end up opposite to the flag.
                                   Key(s.MainDialog, 'R');
                                   ClickButton(s, 521);
                               }},
                      MarkCase{"click_then_key", "",
                               [](ViewerState& s) {
                                   // Gray goes on by click and off by key, then Lock goes on, so
                                   // the final picture has one mark cleared and another one set.
                                   ClickButton(s, 523);
                                   Key(s.MainDialog, 'G');
                                   Key(s.MainDialog, 'L');
                               }},
                      MarkCase{"command_then_set_menus", "",
                               [](ViewerState& s) {
                                   // Setting the marks again when they are already right must
                                   // leave them alone and not flip them.
                                   Command(s, 521);
                                   SetMenus(s);
                               }},
                      MarkCase{"settings_file", "[All]\nRain= 1\nLockImage= 2\n",
                               [](ViewerState&) {}},
                      MarkCase{"keys_in_the_map_window_and_its_close_box", "",
                               [](ViewerState& s) {
                                   // Opens the map window, then mixes keys sent to it with a click
                                   // on the main toolbar: Rain goes on, Lock goes on by the click
                                   // and off by the key. Closing the map window at the end must
                                   // take the Map mark along.
                                   Key(s.MainDialog, 'M');
                                   // Kept in a local so that the later lines use one handle,
                                   // whatever closing the window does to the state's member.
                                   const WindowHandle map = s.MapWindow;
                                   SetFocus(map);
                                   ProcessPendingMessages();
                                   Key(map, 'R');
                                   ClickButton(s, 520);
                                   Key(map, 'L');
                                   SendMessage(map, WM_CLOSE, 0, 0);
                               }}),
    [](const ::testing::TestParamInfo<MarkCase>& p) { return std::string(p.param.name); });

struct KeyCase {
    const char* name;
    std::uint16_t key;
    std::uint8_t modifiers;
    // Answers whether the key had its effect, or, for a key that should do nothing, whether the
    // state was left as it was.
    std::function<bool(const ViewerState&)> acted;
};

class CommandKeys : public ViewerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(CommandKeys, ReachTheirCommand) {
    // The panel is shown so that a trackbar can take the focus, and so that Ctrl+S has a panel to
    // hide.
    Run("[All]\nShowTrackBars= 1\n", [](ViewerState& s) {
        OpenedAddress().reset();
        SetUrlOpener([](const std::string& address) { OpenedAddress() = address; });
        Activate(s.MainDialog);
        // The focus on a trackbar does not keep the keys from the program.
        SetFocus(GetDlgItem(s.MainDialog, 505));
        InjectKey(s.MainDialog, GetParam().key, GetParam().modifiers);
        ProcessPendingMessages();
        SetUrlOpener({});
        // Checked after the opener is removed, which is fine for F1: the address it opened is kept
        // in OpenedAddress.
        EXPECT_TRUE(GetParam().acted(s));
    });
}

// The last row is the counterpart of the one before it: S without Ctrl must leave the panel shown,
// which proves that the modifier is part of the match.
INSTANTIATE_TEST_SUITE_P(
    Keys, CommandKeys,
    ::testing::Values(
        KeyCase{"f1_help", VK_F1, 0,
                [](const ViewerState&) { return OpenedAddress().has_value(); }},
        KeyCase{"ctrl_f_fit", 'F', FCONTROL,
                [](const ViewerState& s) { return s.DisplayW == 500 && s.DisplayH == 220; }},
        KeyCase{"ctrl_g_gray", 'G', FCONTROL,
                [](const ViewerState& s) { return s.GrayScale == 1; }},
        KeyCase{"ctrl_l_lock", 'L', FCONTROL,
                [](const ViewerState& s) { return s.LockImage == 1; }},
        KeyCase{"ctrl_m_map", 'M', FCONTROL, [](const ViewerState& s) { return s.MapShown == 1; }},
        KeyCase{"ctrl_r_rain", 'R', FCONTROL, [](const ViewerState& s) { return s.RainOn == 1; }},
        KeyCase{"ctrl_s_settings", 'S', FCONTROL,
                [](const ViewerState& s) { return s.ShowTrackBars == 0 && s.TBH == 55; }},
        KeyCase{"plain_s_nothing", 'S', 0,
                [](const ViewerState& s) { return s.ShowTrackBars == 1; }}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

// A flag of 2 is on, so the first toggle gives 0 and the next one 1. The old 2 does not come back,
// and neither does a simple 1 minus flag, which would give -1. Rain, which no command touches,
// keeps its 2 up to the saved file.
TEST_F(Commands, HandEditedFlagOfTwoSwitchesOffAndAnUntouchedOneIsKept) {
    Run("[All]\nLockImage= 2\nRain= 2\n", [](ViewerState& s) {
        ProcessPendingMessages();
        EXPECT_TRUE(Checked(s, 520));
        EXPECT_TRUE(Checked(s, 521));
        Command(s, 520);
        EXPECT_EQ(s.LockImage, 0);
        Command(s, 520);
        EXPECT_EQ(s.LockImage, 1);
    });
    // Read after Run has returned, since the file must hold the values the viewer ended with. The
    // searched texts include the space that is written after the equals sign.
    const std::string saved = ReadWholeFile(IniPath());
    EXPECT_NE(saved.find("LockImage= 1"), std::string::npos);
    EXPECT_NE(saved.find("Rain= 2"), std::string::npos);
}

// A checkable Qt button flips its own mark when clicked, and the command changes the flag. If the
// command's update flipped the mark a second time, flag and mark would end apart; here both must
// be on after one click.
TEST_F(Commands, ToolbarClickFlipsMarkAndFlagTogether) {
    Run("", [](ViewerState& s) {
        const Rect rain = GetToolbarItemRect(s.ToolbarWindow, 521);
        const int x = (rain.left + rain.right) / 2;
        const int y = (rain.top + rain.bottom) / 2;
        InjectMouse(s.ToolbarWindow, MouseAction::Press, x, y, MK_LBUTTON);
        InjectMouse(s.ToolbarWindow, MouseAction::Release, x, y, MK_LBUTTON);
        ProcessPendingMessages();
        EXPECT_EQ(s.RainOn, 1);
        EXPECT_TRUE(Checked(s, 521));
    });
}

// The parameter is the address of a build, not a copy, so the naming function below can compare it
// with &kMainBuild.
class CommandKeyNames : public ViewerTest,
                        public ::testing::WithParamInterface<const ViewerBuild*> {};

// A screen reader reads a button with its key ("Rain, Ctrl+R"): the button's press action
// names the key of its command.
TEST_P(CommandKeyNames, EveryKeyIsNamedOnItsButton) {
    Run(
        "",
        [](ViewerState& s) {
            const CommandTable& table = s.build->commands;
            std::set<int> named;
            for (const Accel& key : table.keys) {
                // Recording is a key of our own, with no button to name it; a button names the
                // first of its command's keys (Next: Right, not Space or Page Down).
                if (FindCommand(table, key.command)->button == ButtonKind::None) continue;
                if (!named.insert(key.command).second) continue;
                QToolButton* button = ButtonOf(s, key.command);
                ASSERT_NE(button, nullptr) << key.command;
                QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
                ASSERT_NE(accessible->actionInterface(), nullptr);
                EXPECT_EQ(accessible->text(QAccessible::Name), button->text());
                const QStringList bindings = accessible->actionInterface()->keyBindingsForAction(
                    QAccessibleActionInterface::pressAction());
                EXPECT_EQ(bindings, QStringList{QString::fromStdString(AcceleratorText(key))})
                    << button->text().toStdString();
            }
            // Buttons without a key name none.
            QToolButton* clear = ButtonOf(s, FindCommand(table, Command::Clear)->id);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(clear)
                          ->actionInterface()
                          ->keyBindingsForAction(QAccessibleActionInterface::pressAction())
                          .join(QString()),
                      QString());
        },
        *GetParam());
}

INSTANTIATE_TEST_SUITE_P(Builds, CommandKeyNames, ::testing::Values(&kMainBuild, &kLiteBuild),
                         [](const ::testing::TestParamInfo<const ViewerBuild*>& p) {
                             return std::string(p.param == &kMainBuild ? "main" : "compact");
                         });

// Named on a button, a key still goes to the accelerator table at once, as a key through the
// windowing system does: not to the button, which would click it a moment later.
TEST_F(Commands, AKeyNamedOnItsButtonActsOnceAndAtOnce) {
    Run("", [](ViewerState& s) {
        Activate(s.MainDialog);
        ProcessPendingMessages();
        // With no widget in focus the key goes to the dialog's own widget, because QTest needs a
        // widget to send to.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : s.MainDialog->widget.data(), Qt::Key_R,
                        Qt::ControlModifier);
        // Checked before any waiting, so that an action that comes late fails here.
        EXPECT_EQ(s.RainOn, 1);
        // The condition is false each time, so this simply keeps events going for the full 400 ms.
        // If the button were clicked late as well, Rain would be toggled back to 0 and the next
        // check would fail.
        WaitUntil([] { return false; }, 400);  // past the delay of a button's animated click
        EXPECT_EQ(s.RainOn, 1);
        EXPECT_TRUE(Checked(s, 521));
    });
}

TEST(CommandTooltips, EveryButtonIdAnswersFromTheTable) {
    const std::pair<int, const char*> expected[] = {
        {516, "Select New Background"},
        {517, "Copy Image to Clipboard"},
        {518, "Clear All Ripples (Leave Background Intact)"},
        {519, "Resize Dialog to Fit Image"},
        {520, "Lock Image (Stop Animation)"},
        {521, "Enable Rain Drops"},
        {522, "Display Data Map (Image Zoom or Contour Map)"},
        {523, "Display Image as Gray Scale"},
        {524, "View Next Image"},
        {525, "Toggle Display of TrackBars"},
        {526, "Open Online Help Page"},
    };
    // No viewer runs in this test: a freshly made state is enough to answer, and the expected ids
    // are those of the main build.
    ViewerState state;
    for (const auto& [id, text] : expected) {
        NMTTDISPINFOW info;
        info.hdr.idFrom = static_cast<std::uintptr_t>(id);
        info.hdr.code = TTN_GETDISPINFOW;
        // The request offers its own buffer for the text, and the check below reads that buffer,
        // so the answer has to be written there.
        info.lpszText = info.szText;
        ToolbarNotify(state, reinterpret_cast<LParam>(&info));
        EXPECT_STREQ(info.szText, text) << id;
    }
    // 527 and 528 are real commands, but they are items of the drop-down and not buttons, so they
    // have no tooltip. 515 lies just below the first button id.
    for (const int id : {515, 527, 528}) {
        NMTTDISPINFOW info;
        info.hdr.idFrom = static_cast<std::uintptr_t>(id);
        info.hdr.code = TTN_GETDISPINFOW;
        info.lpszText = info.szText;
        ToolbarNotify(state, reinterpret_cast<LParam>(&info));
        EXPECT_STREQ(info.szText, "") << id;
    }
    NMTTDISPINFOW other;  // another code from a button's id: nothing
    // 520 does have a tooltip, as the list above shows, so an empty answer here comes from the
    // code alone.
    other.hdr.idFrom = 520;
    other.hdr.code = -520;
    other.lpszText = other.szText;
    ToolbarNotify(state, reinterpret_cast<LParam>(&other));
    EXPECT_STREQ(other.szText, "");
}

TEST_F(Commands, TheToolbarShowsTheTableAndAsksItsTooltips) {
    Run("", [](ViewerState& s) {
        EXPECT_EQ(GetToolbarButtonText(s.ToolbarWindow, 525), "Settings");
        EXPECT_EQ(GetToolbarButtonText(s.ToolbarWindow, 522), "Map");
        // Left to right as in the table, with the two separators between.
        const int order[] = {516, 524, 518, 517, 519, 522, 520, 521, 523, 525, 526};
        // Each button must start at or after the right edge of the one before it. Overlaps and a
        // wrong order both fail; gaps are allowed, as the separators need them.
        int right = 0;
        for (const int id : order) {
            const Rect r = GetToolbarItemRect(s.ToolbarWindow, id);
            EXPECT_GE(r.left, right) << id;
            right = r.right;
        }
        // Next and Clear are neighbours with a separator between them, so the gap must be wide
        // enough to be seen as one.
        EXPECT_GE(GetToolbarItemRect(s.ToolbarWindow, 518).left -
                      GetToolbarItemRect(s.ToolbarWindow, 524).right,
                  19);
        // The toolbar fits above the labels of the panel.
        EXPECT_LE(GetWindowRect(s.ToolbarWindow).Height(), 55);
    });
}

// The width a button's style leaves for its text: the button inside the style's frame.
int TextRoom(const QToolButton& button) {
    // The option is filled from the button because a style may base its measures on the widget's
    // state and font. The frame counts on both sides: a button 60 wide with a frame of 2 leaves
    // 56.
    QStyleOptionToolButton option;
    option.initFrom(&button);
    return button.width() -
           2 * button.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &button);
}

TEST_F(Commands, EveryButtonShowsItsWholeTextAtTheDefaultSize) {
    Run("", [](ViewerState& s) {
        QWidget* dialog = s.MainDialog->widget;
        // Qt postpones layout work, so it is forced here; widths read earlier might not be the
        // final ones.
        s.ToolbarWindow->widget->layout()->activate();
        int texts = 0;
        for (const QToolButton* button : s.ToolbarWindow->widget->findChildren<QToolButton*>()) {
            if (button->text().isEmpty()) continue;  // the drop-down arrow
            ++texts;
            const std::string text = button->text().toStdString();
            // In the font it paints with, which the toolbar gets after its buttons.
            EXPECT_GE(TextRoom(*button),
                      QFontMetrics(button->font()).horizontalAdvance(button->text()))
                << text;
            // The button's right edge, converted to the dialog's coordinates, must not lie beyond
            // the dialog, or the last buttons would be cut off.
            EXPECT_LE(button->mapTo(dialog, QPoint(button->width(), 0)).x(), dialog->width())
                << text;
        }
        // Eleven is the number of ids in the button order above. The count also catches a search
        // that finds no buttons, for which the loop would pass without a check.
        EXPECT_EQ(texts, 11);
    });
}

TEST_F(Commands, DropDownHoldsItsItemsUnchecked) {
    Run("", [](ViewerState& s) {
        ASSERT_EQ(GetMenuItemCount(s.SettingsMenu), 5);
        EXPECT_EQ(GetMenuItemText(s.SettingsMenu, 3), "-");
        EXPECT_EQ(GetMenuItemId(s.SettingsMenu, 4), 566);
        EXPECT_EQ(GetMenuItemText(s.SettingsMenu, 4), "Step Through Folder by Itself");
        EXPECT_EQ(GetMenuItemState(s.SettingsMenu, 566), MFS_ENABLED);
        EXPECT_EQ(GetMenuItemId(s.SettingsMenu, 0), 527);
        EXPECT_EQ(GetMenuItemText(s.SettingsMenu, 0), "Apply Default Settings");
        EXPECT_EQ(GetMenuItemId(s.SettingsMenu, 1), 530);
        EXPECT_EQ(GetMenuItemText(s.SettingsMenu, 1), "-");
        EXPECT_EQ(GetMenuItemId(s.SettingsMenu, 2), 528);
        EXPECT_EQ(GetMenuItemText(s.SettingsMenu, 2), "Display Image on Map");
        Command(s, 528);
        EXPECT_EQ(GetMenuItemState(s.SettingsMenu, 528), MFS_ENABLED);
        EXPECT_EQ(GetMenuItemState(s.SettingsMenu, 527), MFS_ENABLED);
    });
}

TEST_F(Commands, SettingsFaceTogglesThePanelAndItsArrowOpensTheMenuBelowIt) {
    // The file leaves Decay at 70, so a later 90 can be traced to the menu's first item.
    Run("[All]\nDecay= 70\n", [](ViewerState& s) {
        const Rect button = GetToolbarItemRect(s.ToolbarWindow, 525);
        const int y = (button.top + button.bottom) / 2;
        // Ten pixels from the left edge is on the face of the button, well away from the arrow at
        // its right end.
        ClickToolbar(s, button.left + 10, y);
        EXPECT_EQ(s.ShowTrackBars, 1);
        EXPECT_EQ(s.TBH, 210);

        bool opened = false;
        // Scheduled before the press, because the menu runs its own loop and the press does not
        // return until the menu is closed. The callback runs inside that loop; opened is captured
        // by reference and is still alive then.
        RunLater(100, [&s, &opened, button] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            // A failed assertion leaves this callback only, so the flag tells the test body
            // whether the menu was really found.
            opened = true;
            // Top-left at the button's bottom-left corner, unless the screen's edge pushes it.
            const Rect screen = MapWindowRect(s.ToolbarWindow, nullptr, button);
            // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 799, a
            // menu 200 wide can start at 600 at most.
            const int rightmost = popup->screen()->geometry().right() + 1 - popup->width();
            EXPECT_EQ(popup->pos(), QPoint(std::min(screen.left, rightmost), screen.bottom));
            // Down moves to the first item, "Apply Default Settings", and Return picks it. That
            // also closes the menu, without which its loop would go on.
            QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
            QApplication::sendEvent(popup, &down);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(popup, &enter);
        });
        // The arrow drops the menu down on press; the menu's loop ends with the choice.
        InjectMouse(s.ToolbarWindow, MouseAction::Press, button.right - 3, y, MK_LBUTTON);
        ProcessPendingMessages();
        EXPECT_TRUE(opened);
        EXPECT_EQ(s.ShowTrackBars, 1);  // the arrow toggles nothing
        EXPECT_EQ(s.Params.Decay, 90);  // "Apply Default Settings" was chosen
    });
}

TEST_F(Commands, ApplyDefaultSettingsWhileLockedMovesThumbsAndRestartsTheTimer) {
    Run("[All]\nLockImage= 1\nShowTrackBars= 0\nDecay= 70\nInterval= 120\nRipRad= 9\n",
        [](ViewerState& s) {
            // Shows that the interval from the file reached the timer, so that the 40 checked
            // below is a real change.
            EXPECT_EQ(TimerPeriod(s), 120);
            // The picture as it was before the command, for the comparison at the end.
            const PixelSnapshot still = s.OutSnapshot;
            Command(s, 527);
            EXPECT_EQ(s.Params.Decay, 90);
            EXPECT_EQ(s.Params.RipRad, 5);
            EXPECT_EQ(s.Params.Interval, 40);
            // The new values must reach the controls too: the thumb of trackbar 505 stands at
            // Decay, and label 512 repeats the interval.
            EXPECT_EQ(GetTrackbarPos(GetDlgItem(s.MainDialog, 505)), 90);
            EXPECT_EQ(GetWindowText(GetDlgItem(s.MainDialog, 512)), "Timer Interval (1-150):   40");
            EXPECT_EQ(TimerPeriod(s), 40);
            // Lock and the hidden panel are not among the defaults, so both stay as the file set
            // them.
            EXPECT_EQ(s.LockImage, 1);
            EXPECT_EQ(s.TBH, 55);
            // 120 ms is three periods of the new 40 ms timer, long enough for a tick to change the
            // picture if the lock did not hold.
            ProcessMessagesFor(120);
            EXPECT_EQ(s.OutSnapshot.words, still.words);  // still until unlocked
        });
}

}  // namespace

namespace {

TEST(SetMenus, MarksTheDataMapMenuFromItsFieldsAndSkipsAGoneMenu) {
    ViewerState state;
    // The menu is made by hand, so the marks can be tested without a viewer or a map window.
    state.MapMenu = CreatePopupMenu();
    for (const int id : {528, 538, 533, 534, 535, 536, 537, 539, 540, 541}) {
        AppendMenuItem(state.MapMenu, id, "item");
    }
    // Starts out checked and disabled, and is expected to end at 0: SetMenus has to replace the
    // old state, not add to it.
    SetMenuItemState(state.MapMenu, 534, MFS_CHECKED | MFS_DISABLED);
    state.MapAsColor = 2;  // hand-edited: still on
    state.MapText = 0;
    state.AutoFit = 1;
    state.MapCell = 25;
    state.MapW = 100;
    state.MapH = 25;  // not looked at
    SetMenus(state);
    // Four of the ten items end up checked: 528, 533, 536 and 541. The others are listed with 0 so
    // that a mark on a neighbouring item is noticed.
    const std::pair<int, std::uint32_t> expected[] = {
        {528, MFS_CHECKED}, {538, 0}, {533, MFS_CHECKED}, {534, 0}, {535, 0},
        {536, MFS_CHECKED}, {537, 0}, {539, 0},           {540, 0}, {541, MFS_CHECKED},
    };
    for (const auto& [id, itemState] : expected) {
        EXPECT_EQ(GetMenuItemState(state.MapMenu, id), itemState) << id;
    }
    DestroyMenu(state.MapMenu);
    SetMenus(state);  // a menu that is gone, or none at all, changes nothing
    // The handle above was stale; this is the other case, a state that holds no menu at all.
    state.MapMenu = nullptr;
    SetMenus(state);
}

TEST(SetMenus, TheCompactBuildHasNoDataMapMarks) {
    ViewerState state;
    state.build = &kLiteBuild;
    state.MapMenu = CreatePopupMenu();
    AppendMenuItem(state.MapMenu, 528, "item");
    AppendMenuItem(state.MapMenu, 534, "item");
    // Marked by hand before the call. That it is still checked afterwards shows that the compact
    // build leaves these items alone; clearing them all would fail this test.
    SetMenuItemState(state.MapMenu, 534, MFS_CHECKED);
    // In the main build these two values would lead to marks, so the missing mark on 528 comes
    // from the build and not from the fields.
    state.MapAsColor = 1;
    state.MapCell = 25;
    SetMenus(state);
    EXPECT_EQ(GetMenuItemState(state.MapMenu, 528), MFS_ENABLED);
    EXPECT_EQ(GetMenuItemState(state.MapMenu, 534), MFS_CHECKED);
    DestroyMenu(state.MapMenu);
}

}  // namespace
