// Popup menus: items and their states, and the modal loop of an open menu, in which timers
// keep firing and after which the chosen item arrives as WM_COMMAND.
#include "platform/menu.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <vector>

#include "platform/timer.h"
#include "tests/support/program_run.h"

namespace {

struct Seen {
    std::vector<WParam> commands;
    int ticks = 0;
};

Seen& Record() {
    static Seen seen;
    return seen;
}

std::intptr_t RecordingProc(WindowHandle, std::uint32_t message, WParam wParam, LParam) {
    if (message == WM_COMMAND) Record().commands.push_back(wParam);
    if (message == WM_TIMER) ++Record().ticks;
    return 0;
}

MenuHandle ThreeItems() {
    MenuHandle menu = CreatePopupMenu();
    AppendMenuItem(menu, 527, "Apply Default Settings");
    AppendMenuSeparator(menu, 530);
    AppendMenuItem(menu, 528, "Display Image on Map");
    return menu;
}

// Presses keys in the open menu, as a user would.
void PressInMenu(std::initializer_list<int> keys) {
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    for (int key : keys) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(popup, &press);
    }
}

// Runs a dialog with a 10 ms timer and opens the menu from its message loop; `inMenu` runs
// while the menu is open.
void WithOpenMenu(MenuHandle menu, const std::function<void()>& inMenu, bool* chosen) {
    Record() = Seen{};
    WindowHandle dialog =
        CreateDialogWindow("menu", WS_OVERLAPPEDWINDOW, 100, 100, 200, 100, nullptr);
    RunProgram([dialog] { return RunModalDialog(dialog, RecordingProc); },
               [dialog] { return dialog; },
               [&] {
                   SetTimer(dialog, 7, 10);
                   RunLater(150, inMenu);
                   *chosen = TrackPopupMenu(menu, 0, 120, 140, dialog);
                   // Posted: the command comes once the current message is done.
                   EXPECT_TRUE(Record().commands.empty());
                   ProcessPendingMessages();
               });
}

TEST(Menu, ItemsInOrderWithSeparatorsAsDash) {
    MenuHandle menu = ThreeItems();
    ASSERT_EQ(GetMenuItemCount(menu), 3);
    EXPECT_EQ(GetMenuItemId(menu, 0), 527);
    EXPECT_EQ(GetMenuItemText(menu, 0), "Apply Default Settings");
    EXPECT_EQ(GetMenuItemId(menu, 1), 530);
    EXPECT_EQ(GetMenuItemText(menu, 1), "-");
    EXPECT_EQ(GetMenuItemText(menu, 2), "Display Image on Map");
    EXPECT_EQ(GetMenuItemState(menu, 527), MFS_ENABLED);
    DestroyMenu(menu);
}

TEST(Menu, StateIsReplacedWholeAndGoneMenusChangeNothing) {
    MenuHandle menu = ThreeItems();
    EXPECT_TRUE(SetMenuItemState(menu, 528, MFS_CHECKED | MFS_DISABLED));
    EXPECT_EQ(GetMenuItemState(menu, 528), MFS_CHECKED | MFS_DISABLED);
    EXPECT_TRUE(SetMenuItemState(menu, 528, MFS_ENABLED));
    EXPECT_EQ(GetMenuItemState(menu, 528), MFS_ENABLED);
    EXPECT_FALSE(SetMenuItemState(menu, 999, MFS_CHECKED));
    EXPECT_FALSE(SetMenuItemState(menu, 530, MFS_CHECKED));  // a separator has no state

    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(menu));
    EXPECT_FALSE(SetMenuItemState(menu, 528, MFS_CHECKED));
    EXPECT_EQ(GetMenuItemCount(menu), 0);
    DestroyMenu(menu);
    EXPECT_FALSE(SetMenuItemState(nullptr, 528, MFS_CHECKED));
    EXPECT_FALSE(TrackPopupMenu(nullptr, 0, 0, 0, nullptr));
}

TEST(Menu, ChosenItemArrivesAfterTheLoopWhileTimersKeptRunning) {
    MenuHandle menu = ThreeItems();
    SetMenuItemState(menu, 528, MFS_CHECKED);
    int ticksBefore = 0;
    bool chosen = false;
    WithOpenMenu(
        menu,
        [&ticksBefore] {
            ticksBefore = Record().ticks;
            EXPECT_TRUE(WaitUntil([&ticksBefore] { return Record().ticks > ticksBefore; }));
            EXPECT_GT(Record().ticks, ticksBefore);  // the animation goes on under the menu
            PressInMenu({Qt::Key_Down, Qt::Key_Down, Qt::Key_Return});
        },
        &chosen);
    EXPECT_TRUE(chosen);
    ASSERT_EQ(Record().commands.size(), 1U);
    EXPECT_EQ(LoWord(Record().commands[0]), 528U);
    EXPECT_EQ(HiWord(Record().commands[0]), 0U);
    // Choosing an item does not flip its mark; only its owner does that.
    EXPECT_EQ(GetMenuItemState(menu, 528), MFS_CHECKED);
    DestroyMenu(menu);
}

TEST(Menu, EscapeClosesWithoutACommand) {
    MenuHandle menu = ThreeItems();
    bool chosen = true;
    WithOpenMenu(
        menu, [] { PressInMenu({Qt::Key_Escape}); }, &chosen);
    EXPECT_FALSE(chosen);
    EXPECT_TRUE(Record().commands.empty());
    DestroyMenu(menu);
}

}  // namespace
