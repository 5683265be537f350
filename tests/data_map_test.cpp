// The data map window in the running viewer: its caption, menu and marks, its sizes, its place
// relative to the main window from run to run, and the map and outline that every tick draws.
#include "viewer/data_map.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include "engine/colour_transforms.h"
#include "platform/accelerators.h"
#include "platform/coordinates.h"
#include "platform/menu.h"
#include "platform/toolbar.h"
#include "tests/support/viewer_run.h"
#include "viewer/commands.h"
#include "viewer/height_map.h"
#include "viewer/main_dialog.h"

namespace {

// The viewer run is a fixture member, so a test can start the program more than once over the same
// settings file and can still read that file after Run has returned. GoogleTest builds a new
// fixture for each test, so nothing carries over between tests.
class DataMapTest : public ::testing::Test {
  protected:
    ViewerRun viewer_;
};

// Room on the test screen for the map window and its menu.
const std::string kMapIni = std::string(kNoTicks) +
                            "MapCell= 5\nMapDialogX= 10\nMapDialogY= 20\nMapDialogW= 300\n"
                            "MapDialogH= 200\n";

// What the Map command does to open the window.
void OpenMap(ViewerState& s) {
    // The flag goes up before the window is built, and closing the window takes it down again. The
    // messages are pumped here so that sizes and menu marks have settled before a test measures
    // them.
    s.MapShown = 1;
    DisplayMap(s);
    ProcessPendingMessages();
}

// Destroys the window directly, without the close message that the close box sends. The tests rely
// on the destruction itself to save the geometry, clear MapShown and release the menu.
void CloseMap(ViewerState& s) {
    DestroyWindow(s.MapWindow);
    ProcessPendingMessages();
}

// The screen position of the main window's client corner, which MapDialogX and MapDialogY are
// counted from. It has to be asked for again after the main window moves: a stored 123 means a
// different screen column then.
Point MainOrigin(const ViewerState& s) {
    return ClientToScreen(s.MainDialog, Point{0, 0});
}

bool Checked(const ViewerState& s, int id) {
    return (GetMenuItemState(s.MapMenu, id) & MFS_CHECKED) != 0;
}

// Looked up on each call, because every opening of the map creates a new window with a new display
// control.
WindowHandle MapDisplay(const ViewerState& s) {
    return GetDlgItem(s.MapWindow, kMapDisplayId);
}

// Scroll bars take room from the map display's client area.
bool HasScrollBars(const ViewerState& s) {
    // A vertical bar narrows the client area and a horizontal one shortens it, so a difference in
    // either direction is enough. This works because the control has no border, which would make
    // the two rectangles differ without any bar.
    return GetClientRect(MapDisplay(s)).Width() < GetWindowRect(MapDisplay(s)).Width() ||
           GetClientRect(MapDisplay(s)).Height() < GetWindowRect(MapDisplay(s)).Height();
}

// Finds the Qt widget behind the map window by the fixed start of its caption, since the rest
// changes with the map and cell sizes. The result is null while no map is visible, and the callers
// use it unchecked, so the map must be open.
QWidget* MapWidget() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle().startsWith("Plashwell Data Map")) return w;
    }
    return nullptr;
}

// Chooses the item of that text in the open popup menu, as a user would with the keyboard.
void ChooseInMenu(const QString& text) {
    // The cast gives null both when no popup is open and when the popup is not a menu. The
    // assertion then leaves this helper but not its caller, which goes on to its own checks.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions()) {
        if (action->text() == text) menu->setActiveAction(action);
    }
    // Return triggers whichever action was made active above. If no text matched, nothing is
    // chosen here, and the caller notices by the cell size that did not change. sendEvent delivers
    // before it returns, so the event can live on the stack.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(menu, &enter);
}

TEST_F(DataMapTest, OpensWithItsCaptionMenuAndStoredSizesUnclamped) {
    // A stored map size is taken as it is when the window opens. Clamping to the display belongs
    // to the size commands, which the MapSizes cases cover.
    viewer_.Run(std::string(kNoTicks) + "MapW= 900\nMapH= 700\nMapCell= 25\n", [](ViewerState& s) {
        OpenMap(s);
        ASSERT_TRUE(IsWindow(s.MapWindow));
        EXPECT_EQ(GetWindowText(s.MapWindow),
                  "Plashwell Data Map     Map Size:  900 x 700   Cell Size: 25 x 25");
        EXPECT_EQ(s.MapW, 900);
        ASSERT_TRUE(IsMenu(s.MapMenu));
        // The separators all share id 530, so an id does not identify an entry, and the menu is
        // compared position by position.
        const std::vector<std::pair<int, std::string>> items = {
            {532, "Fit Dialog To Map/Cell Size"},
            {530, "-"},
            {533, "AutoFit Map Dialog"},
            {528, "Display Image on Map"},
            {538, "Display Text on Map"},
            {530, "-"},
            {534, "Cell Size 5"},
            {535, "Cell Size 10"},
            {536, "Cell Size 25"},
            {537, "Cell Size 50"},
            {530, "-"},
            {539, "Map Size 25x25"},
            {540, "Map Size 50x50"},
            {541, "Map Size 100x100"}};
        // This must stop the test on failure: the loop below runs over the menu's own count, and a
        // longer menu would index past the end of the expected items.
        ASSERT_EQ(GetMenuItemCount(s.MapMenu), static_cast<int>(items.size()));
        for (int i = 0; i < GetMenuItemCount(s.MapMenu); ++i) {
            EXPECT_EQ(GetMenuItemId(s.MapMenu, i), items[i].first);
            EXPECT_EQ(GetMenuItemText(s.MapMenu, i), items[i].second);
        }
        EXPECT_TRUE(Checked(s, 536));  // cell size 25
        EXPECT_TRUE(Checked(s, 533));  // AutoFit by default
        // 540 is the mark of the default width of 50. It must be off here because the stored width
        // of 900 matches none of the three size items.
        EXPECT_FALSE(Checked(s, 540));
        // The map display fills the client area.
        EXPECT_EQ(GetWindowRect(MapDisplay(s)).Width(), GetClientRect(s.MapWindow).Width());
    });
}

bool MapButtonChecked(const ViewerState& s) {
    ProcessPendingMessages();  // the marks are posted
    return (SendMessage(s.ToolbarWindow, TB_GETSTATE, 522, 0) & TBSTATE_CHECKED) != 0;
}

TEST_F(DataMapTest, MapKeyAndCloseBoxOpenAndCloseItAndTheMainKeysWorkFromIt) {
    viewer_.Run(kMapIni, [](ViewerState& s) {
        RunCommand(s, 522);  // Map
        ASSERT_EQ(s.MapShown, 1);
        ASSERT_TRUE(IsWindow(s.MapWindow));
        EXPECT_TRUE(MapButtonChecked(s));
        // The handle is copied because closing clears s.MapWindow, and the check afterwards has to
        // ask about the window that was closed.
        const WindowHandle map = s.MapWindow;
        SendMessage(map, WM_CLOSE, 0, 0);  // the close box
        EXPECT_FALSE(IsWindow(map));
        EXPECT_EQ(s.MapShown, 0);
        EXPECT_FALSE(MapButtonChecked(s));

        RunCommand(s, 522);
        ASSERT_TRUE(IsWindow(s.MapWindow));
        SetFocus(s.MapWindow);
        ProcessPendingMessages();
        // The keys are sent to the map window, yet they run the main window's commands: Ctrl+L
        // locks the picture, and Ctrl+M destroys the very window that received it.
        InjectKey(s.MapWindow, 'L', FCONTROL);
        ProcessPendingMessages();
        EXPECT_EQ(s.LockImage, 1);
        InjectKey(s.MapWindow, 'M', FCONTROL);
        ProcessPendingMessages();
        EXPECT_EQ(s.MapShown, 0);
        EXPECT_EQ(s.MapWindow, nullptr);
        EXPECT_FALSE(MapButtonChecked(s));
    });
}

// One size command on a display of a given size. Width and height are clamped separately, and the
// menu mark follows the width alone: 100x100 on a 200 x 60 display gives 100 x 60 and keeps its
// mark, while on 80 x 60 the width becomes 80 and no item is marked.
struct SizeCase {
    const char* name;
    int displayW, displayH;
    int command;
    std::int32_t mapW, mapH;
    const char* caption;
    int checkedSize;  // 0: no map-size item checked
};

class MapSizes : public DataMapTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(MapSizes, AreClampedToTheDisplayAndMarkedByTheWidth) {
    const SizeCase& k = GetParam();
    viewer_.Run(kMapIni, [&k](ViewerState& s) {
        OpenMap(s);
        // The display size is overwritten in the state without resizing a window, so a case can
        // use any size, including 0 x 0. It is set after opening and directly before the command
        // that reads it.
        s.DisplayW = k.displayW;
        s.DisplayH = k.displayH;
        RunMapCommand(s, k.command);
        EXPECT_EQ(s.MapW, k.mapW);
        EXPECT_EQ(s.MapH, k.mapH);
        EXPECT_EQ(GetWindowText(s.MapWindow), k.caption);
        for (const int id : {539, 540, 541}) EXPECT_EQ(Checked(s, id), id == k.checkedSize) << id;
        // The window follows the clamped width, not the requested one: on the 80 x 60 display that
        // is 5 * 80 = 400 pixels, not 500.
        EXPECT_EQ(GetClientRect(s.MapWindow).Width(), s.MapCell * s.MapW);  // AutoFit
    });
}

INSTANTIATE_TEST_SUITE_P(
    DataMap, MapSizes,
    ::testing::Values(SizeCase{"display_80x60", 80, 60, 541, 80, 60,
                               "Plashwell Data Map     Map Size:  80 x 60   Cell Size: 5 x 5", 0},
                      SizeCase{"display_200x60", 200, 60, 541, 100, 60,
                               "Plashwell Data Map     Map Size:  100 x 60   Cell Size: 5 x 5",
                               541},
                      SizeCase{"display_200x60_size_25", 200, 60, 539, 25, 25,
                               "Plashwell Data Map     Map Size:  25 x 25   Cell Size: 5 x 5", 539},
                      // A minimised main window has a display of 0 x 0: the chosen size stays.
                      SizeCase{"main_window_minimised", 0, 0, 541, 100, 100,
                               "Plashwell Data Map     Map Size:  100 x 100   Cell Size: 5 x 5",
                               541}),
    [](const ::testing::TestParamInfo<SizeCase>& c) { return c.param.name; });

TEST_F(DataMapTest, WithoutAutoFitTheCanvasOutgrowsTheWindowUntilFitted) {
    // With AutoFit off the window keeps its stored client size of 200 x 150 whatever the cells
    // need. With the default cell size of 10, 25 cells need 250 pixels each way.
    viewer_.Run(std::string(kNoTicks) +
                    "AutoFit= 0\nMapW= 25\nMapH= 25\nMapDialogW= 200\n"
                    "MapDialogH= 150\n",
                [](ViewerState& s) {
                    OpenMap(s);
                    EXPECT_TRUE(HasScrollBars(s));  // 250 x 250 of cells in 200 x 150
                    RunMapCommand(s, 534);          // cell size 5: 125 x 125
                    EXPECT_EQ(GetClientRect(s.MapWindow).Width(), 200);
                    EXPECT_FALSE(HasScrollBars(s));
                    RunMapCommand(s, 535);  // cell size 10: 250 x 250
                    ProcessPendingMessages();
                    EXPECT_EQ(GetClientRect(s.MapWindow).Width(), 200);
                    EXPECT_EQ(GetClientRect(s.MapWindow).Height(), 150);
                    EXPECT_TRUE(HasScrollBars(s));
                    // GetCanvasSize takes no window and answers for the surface attached last, so
                    // the map display is attached first. Its canvas is 250 wide although the
                    // window shows 200 at most, and the scroll bars reach the rest.
                    AttachSurface(s.MapWindow, kMapDisplayId, false);
                    EXPECT_EQ(GetCanvasSize().width, 250);

                    RunMapCommand(s, 532);  // Fit Dialog To Map/Cell Size
                    ProcessPendingMessages();
                    EXPECT_EQ(GetClientRect(s.MapWindow).Width(), 250);
                    EXPECT_EQ(GetClientRect(s.MapWindow).Height(), 250);
                    EXPECT_FALSE(HasScrollBars(s));
                    EXPECT_EQ(GetClientRect(MapDisplay(s)).Width(), 250);

                    RunMapCommand(s, 533);  // AutoFit on again
                    EXPECT_EQ(s.AutoFit, 1);
                    EXPECT_TRUE(Checked(s, 533));
                    // With AutoFit on again the next cell size refits the window without a
                    // separate Fit command: 25 cells of 5 pixels make 125.
                    RunMapCommand(s, 534);
                    ProcessPendingMessages();
                    EXPECT_EQ(GetClientRect(s.MapWindow).Width(), 125);
                    EXPECT_EQ(GetClientRect(s.MapWindow).Height(), 125);
                });
}

TEST_F(DataMapTest, TogglesSetTheirMarksAndUnknownIdsDoNothing) {
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        OpenMap(s);
        RunMapCommand(s, 528);
        RunMapCommand(s, 538);
        EXPECT_EQ(s.MapAsColor, 1);
        EXPECT_EQ(s.MapText, 1);
        EXPECT_TRUE(Checked(s, 528));
        EXPECT_TRUE(Checked(s, 538));
        // A copy of the whole state, to compare with after two ids that must have no effect: 530
        // is the separators' id and 999 is in no menu.
        const ViewerState before = s;
        RunMapCommand(s, 530);
        RunMapCommand(s, 999);
        EXPECT_EQ(s.MapCell, before.MapCell);
        EXPECT_EQ(s.MapW, before.MapW);
        RunMapCommand(s, 528);
        EXPECT_FALSE(Checked(s, 528));
    });
}

// The Settings drop-down's item and the map menu's are one command: either marks the menu.
TEST_F(DataMapTest, TheDropDownsImageItemMarksTheOpenMapMenu) {
    // The same id goes in turn through the main window's command handler and the map's. Both flip
    // the one MapAsColor flag, so the values run 1, 0, 1, and the mark in the open menu must
    // follow each time.
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        OpenMap(s);
        RunCommand(s, 528);
        EXPECT_EQ(s.MapAsColor, 1);
        EXPECT_TRUE(Checked(s, 528));
        RunMapCommand(s, 528);
        EXPECT_EQ(s.MapAsColor, 0);
        EXPECT_FALSE(Checked(s, 528));
        RunCommand(s, 528);
        EXPECT_TRUE(Checked(s, 528));
    });
}

TEST_F(DataMapTest, ARightClickOpensTheMenuAtThePointAndItsChoiceArrives) {
    viewer_.Run(kMapIni + "MapW= 25\n", [](ViewerState& s) {
        OpenMap(s);
        // The screen point is worked out before the click, because the choice made in the menu
        // resizes the window. With 25 cells of 5 pixels the map is 125 wide, so x = 30 lies on it.
        const Point at = ClientToScreen(MapDisplay(s), Point{30, 40});
        QPoint opened;
        // The choice is scheduled before the click so that it runs while the menu is up. It
        // records the popup's position first, since choosing an item closes the menu.
        RunLater(50, [&opened] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            opened = popup->pos();
            ChooseInMenu("Cell Size 25");
        });
        InjectMouse(MapDisplay(s), MouseAction::Press, 30, 40, MK_RBUTTON);
        InjectMouse(MapDisplay(s), MouseAction::Release, 30, 40, MK_RBUTTON);
        ProcessPendingMessages();
        EXPECT_EQ(opened, QPoint(at.x, at.y));
        EXPECT_EQ(s.MapCell, 25);
        EXPECT_TRUE(Checked(s, 536));
        EXPECT_EQ(GetClientRect(s.MapWindow).Width(), 25 * s.MapW);
    });
}

struct MenuKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class KeyboardsMapMenu : public DataMapTest, public ::testing::WithParamInterface<MenuKey> {};

// Typed in the map window through the window system, the key opens the menu over the map's
// client area, and again after an item was chosen from it: every time, not once.
TEST_P(KeyboardsMapMenu, OpensAtTheMapsClientAreaEveryTime) {
    viewer_.Run(kMapIni, [](ViewerState& s) {
        OpenMap(s);
        Activate(s.MapWindow);
        // Each size differs from the one before it, starting from the 5 in the settings, so a pass
        // in which the menu failed to open cannot succeed on a value left from earlier.
        for (const int cell : {25, 10, 5}) {
            // Where the map is now: a larger cell size grows the window.
            const Point corner = ClientToScreen(MapDisplay(s), Point{0, 0});
            // A position the menu is not expected to have. If no popup appears it stays as it is,
            // and the comparison below reports the failure.
            QPoint opened(-100, -100);
            RunLater(50, [&opened, cell] {
                QWidget* popup = QApplication::activePopupWidget();
                if (popup == nullptr) return;
                opened = popup->pos();
                ChooseInMenu(QString("Cell Size %1").arg(cell));
            });
            QTest::keyClick(MapWidget()->windowHandle(), GetParam().key, GetParam().modifiers);
            // Waits well past the 50 ms delay, so the scheduled function has run before this pass
            // ends. It holds a reference to opened, which is gone after the pass.
            ProcessMessagesFor(150);
            EXPECT_EQ(opened, QPoint(corner.x, corner.y)) << "cell size " << cell;
            EXPECT_EQ(s.MapCell, cell);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(DataMap, KeyboardsMapMenu,
                         ::testing::Values(MenuKey{"MenuKey", Qt::Key_Menu, Qt::NoModifier},
                                           MenuKey{"ShiftF10", Qt::Key_F10, Qt::ShiftModifier}),
                         [](const ::testing::TestParamInfo<MenuKey>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(DataMapTest, EachOpeningBuildsANewMenuAndTheClosingDestroysIt) {
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        OpenMap(s);
        // Kept so that the old menu can still be asked about once the state no longer holds it.
        const MenuHandle first = s.MapMenu;
        CloseMap(s);
        EXPECT_FALSE(IsMenu(first));
        EXPECT_EQ(s.MapShown, 0);
        EXPECT_EQ(s.MapMenu, nullptr);
        // Changed while the map is closed, when there is no menu to mark. The next opening must
        // take the mark from the state as it builds the new menu.
        s.MapText = 1;
        OpenMap(s);
        EXPECT_TRUE(IsMenu(s.MapMenu));
        EXPECT_TRUE(Checked(s, 538));
    });
}

TEST_F(DataMapTest, GeometryIsSavedWhenClosedRestoredAndReopensBesideTheMovedMainWindow) {
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        OpenMap(s);
        // At its stored place: 200, 400 from the main window's client area.
        EXPECT_EQ(GetWindowRect(s.MapWindow).left, MainOrigin(s).x + 200);
        EXPECT_EQ(GetWindowRect(s.MapWindow).top, MainOrigin(s).y + 400);
        EXPECT_EQ(GetClientRect(s.MapWindow).Width(), 500);

        SetWindowPos(s.MapWindow, MainOrigin(s).x + 123, MainOrigin(s).y + 45, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        SetClientAreaSize(s.MapWindow, 300, 200);
        ProcessPendingMessages();
        CloseMap(s);
        // The saved position is that of the outer frame, relative to the main window's client
        // corner, but the saved size is that of the client area. Mixing the two would shift or
        // grow the window by its frame at each reopening.
        EXPECT_EQ(s.MapDialogX, 123);
        EXPECT_EQ(s.MapDialogY, 45);
        EXPECT_EQ(s.MapDialogW, 300);
        EXPECT_EQ(s.MapDialogH, 200);

        // The main window moves by 50 and 30 while the map is closed. The offsets stay 123 and 45,
        // so the map must reopen 50 further right and 30 further down on the screen.
        const Rect main = GetWindowRect(s.MainDialog);
        SetWindowPos(s.MainDialog, main.left + 50, main.top + 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        ProcessPendingMessages();
        OpenMap(s);
        EXPECT_EQ(GetWindowRect(s.MapWindow).left, MainOrigin(s).x + 123);
        EXPECT_EQ(GetWindowRect(s.MapWindow).top, MainOrigin(s).y + 45);
        // Opening restores the stored size even though AutoFit is on by default: 50 cells of 10
        // pixels would otherwise give 500 x 500.
        EXPECT_EQ(GetClientRect(s.MapWindow).Width(), 300);
        EXPECT_EQ(GetClientRect(s.MapWindow).Height(), 200);
        // Opened and closed without moving: the same place again.
        CloseMap(s);
        EXPECT_EQ(s.MapDialogX, 123);
        EXPECT_EQ(s.MapDialogY, 45);
    });
}

// A grid larger than the screen fits the window to the screen's room instead, moved only as far
// as it must, with scroll bars over the grid; the map keeps the geometry it really had.
TEST_F(DataMapTest, AFitLargerThanTheScreenStaysOnItWithScrollBars) {
    viewer_.Run(std::string(kNoTicks) + "MapDialogX= 10\nMapDialogY= 20\n", [](ViewerState& s) {
        OpenMap(s);
        const QRect room = MapWidget()->screen()->availableGeometry();
        RunMapCommand(s, 536);  // cell size 25: a grid of 1250 x 1250
        ProcessPendingMessages();
        const Rect outer = GetWindowRect(s.MapWindow);
        EXPECT_LE(outer.Height(), room.height());
        EXPECT_GE(outer.top, room.top());
        // QRect::bottom() is the last row inside the rectangle, while Rect's bottom is one past
        // it, hence the added 1.
        EXPECT_LE(outer.bottom, room.bottom() + 1);
        EXPECT_EQ(outer.left, MainOrigin(s).x + 10);
        EXPECT_EQ(GetClientRect(s.MapWindow).Width(), 1250);  // the width fits as asked
        EXPECT_LT(GetClientRect(s.MapWindow).Height(), 1250);
        EXPECT_TRUE(HasScrollBars(s));
        // Read before closing, because the window is gone afterwards. The saved height must be
        // this reduced one and not the 1250 that the grid asked for.
        const int height = GetClientRect(s.MapWindow).Height();
        CloseMap(s);
        EXPECT_EQ(s.MapDialogY, outer.top - MainOrigin(s).y);
        EXPECT_EQ(s.MapDialogH, height);
    });
}

// Closed above the main window, which then moves up: the map would open with its title bar
// above the screen, and comes down onto it instead; where it opened is what is saved.
TEST_F(DataMapTest, AMapThatWouldOpenAboveTheScreenOpensOnIt) {
    viewer_.Run(std::string(kNoTicks) +
                    "MapDialogX= 40\nMapDialogY=-250\nMapDialogW= 300\n"
                    "MapDialogH= 200\nTop= 300\n",
                [](ViewerState& s) {
                    // With the main window's top at 300 there is room for an offset of -250, so
                    // the first opening lands exactly where it was stored.
                    OpenMap(s);
                    EXPECT_EQ(GetWindowRect(s.MapWindow).top, MainOrigin(s).y - 250);
                    CloseMap(s);
                    const Rect main = GetWindowRect(s.MainDialog);
                    SetWindowPos(s.MainDialog, main.left, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
                    ProcessPendingMessages();
                    OpenMap(s);
                    const QRect room = MapWidget()->screen()->availableGeometry();
                    const Rect outer = GetWindowRect(s.MapWindow);
                    // Only the vertical position gives way. The left edge and the size keep their
                    // stored values, since they already fit on the screen.
                    EXPECT_EQ(outer.top, room.top());
                    EXPECT_EQ(outer.left, MainOrigin(s).x + 40);
                    EXPECT_EQ(GetClientRect(s.MapWindow).Width(), 300);
                    CloseMap(s);
                    EXPECT_EQ(s.MapDialogX, 40);
                    EXPECT_EQ(s.MapDialogY, room.top() - MainOrigin(s).y);
                });
}

class ClosedNotRestored : public DataMapTest, public ::testing::WithParamInterface<ShowCommand> {};

TEST_P(ClosedNotRestored, KeepsTheGeometrySavedBefore) {
    // The geometry of a minimised or maximised window is not a place to reopen at, so closing it
    // must leave the earlier values alone, here the defaults of 200, 400 and 500 x 500.
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        OpenMap(s);
        ShowWindow(s.MapWindow, GetParam());
        ProcessPendingMessages();
        CloseMap(s);
        EXPECT_EQ(s.MapDialogX, 200);
        EXPECT_EQ(s.MapDialogY, 400);
        EXPECT_EQ(s.MapDialogW, 500);
        EXPECT_EQ(s.MapDialogH, 500);
    });
}

INSTANTIATE_TEST_SUITE_P(DataMap, ClosedNotRestored,
                         ::testing::Values(ShowCommand::Minimize, ShowCommand::Maximize),
                         [](const ::testing::TestParamInfo<ShowCommand>& c) {
                             return c.param == ShowCommand::Minimize ? "minimised" : "maximised";
                         });

TEST_F(DataMapTest, ClosingTheMainWindowSavesTheMapsPlaceFirst) {
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        OpenMap(s);
        // The map is still open when the run ends. Its offset has to be taken while the main
        // window still has a position, and before the settings are written, or the file would hold
        // the old place.
        SetWindowPos(s.MapWindow, MainOrigin(s).x + 77, MainOrigin(s).y + 66, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER);
        ProcessPendingMessages();
    });  // the run ends by destroying the main window
    const std::string saved = ReadWholeFile(viewer_.IniPath());
    EXPECT_NE(saved.find("MapDialogX= 77"), std::string::npos) << saved;
    EXPECT_NE(saved.find("MapDialogY= 66"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("MapShown"), std::string::npos);

    // The next run opens it there.
    viewer_.Run("", [](ViewerState& s) {
        // The same viewer run still has the settings file that the first run wrote, so the map
        // opens at the saved 77 and 66 from the main window.
        OpenMap(s);
        EXPECT_EQ(GetWindowRect(s.MapWindow).left, MainOrigin(s).x + 77);
        EXPECT_EQ(GetWindowRect(s.MapWindow).top, MainOrigin(s).y + 66);
    });
}

TEST_F(DataMapTest, HandEditedHugeSizesStayResponsiveAndAreSavedAsRead) {
    // These values overflow plain 32-bit arithmetic: 100000 cells of 100000 pixels are
    // 10,000,000,000 pixels across, and adding a window position to 2147483647 passes the largest
    // int.
    viewer_.Run(std::string(kNoTicks) +
                    "MapCell= 100000\nMapW= 100000\nMapH= -5\nMapX= -7\n"
                    "MapDialogW= 100000\nMapDialogH= 90000\nMapDialogX= 2147483647\n"
                    "MapDialogY=-2147483648\n",
                [](ViewerState& s) {
                    OpenMap(s);
                    EXPECT_LT(GetClientRect(s.MapWindow).Width(), 100000);
                    AnimationTick(s);
                    AttachSurface(s.MapWindow, kMapDisplayId, false);
                    const CanvasSize canvas = GetCanvasSize();
                    // The canvas may hold at most 67,108,864 pixels, however large the grid. The
                    // product is formed in 64 bits so that the check itself cannot overflow.
                    EXPECT_LE(std::int64_t{canvas.width} * canvas.height,
                              std::int64_t{64} * 1024 * 1024);
                    EXPECT_TRUE(IsWindow(s.MapWindow));
                });
    const std::string saved = ReadWholeFile(viewer_.IniPath());
    EXPECT_NE(saved.find("MapCell= 100000"), std::string::npos);
    // A negative number is written directly after the equals sign, where a positive one has a
    // space, so the searched texts differ in form.
    EXPECT_NE(saved.find("MapH=-5"), std::string::npos);
    EXPECT_NE(saved.find("MapX=-7"), std::string::npos);
}

// The canvas of the main display after a tick: the frame, with the map region outlined.
TEST_F(DataMapTest, ARightClickOnThePictureMovesTheRegionAndTheNextFrameOutlinesIt) {
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        OpenMap(s);
        // The region of 50 x 50 around (70, 60) covers columns 45 to 94 and rows 35 to 84. These
        // guards make sure that it lies wholly inside the display, so that all four sides of the
        // outline can be checked.
        ASSERT_GT(s.DisplayW, 120);
        ASSERT_GT(s.DisplayH, 100);
        InjectMouse(s.DisplayControl, MouseAction::Press, 70, 60, MK_RBUTTON);
        InjectMouse(s.DisplayControl, MouseAction::Release, 70, 60, MK_RBUTTON);
        EXPECT_EQ(s.MapX, 70 - 25);
        EXPECT_EQ(s.MapY, 60 - 25);
        AnimationTick(s);
        AttachSurface(s.MainDialog, kDisplayId, true);
        const PixelSnapshot shown = GetBits();
        for (int y = 0; y < s.DisplayH; ++y) {
            for (int x = 0; x < s.DisplayW; ++x) {
                const bool inside =
                    x >= s.MapX && x < s.MapX + 50 && y >= s.MapY && y < s.MapY + 50;
                // The outline is one pixel wide and lies inside the region: its last column is
                // MapX + 49, not MapX + 50.
                const bool ring =
                    inside && (x == s.MapX || x == s.MapX + 49 || y == s.MapY || y == s.MapY + 49);
                const std::size_t i = static_cast<std::size_t>(y) * s.DisplayW + x;
                // The outline is black, and every other pixel must equal the frame in OutSnapshot.
                // An assertion is used so that one wrong frame gives one message and not
                // thousands.
                ASSERT_EQ(shown.Pixels()[i], ring ? 0u : s.OutSnapshot.Pixels()[i])
                    << x << "," << y;
            }
        }
        // Closed: the next frame has no outline.
        CloseMap(s);
        AnimationTick(s);
        AttachSurface(s.MainDialog, kDisplayId, true);
        EXPECT_EQ(GetBits().words, s.OutSnapshot.words);
    });
}

TEST_F(DataMapTest, EveryUnlockedTickRedrawsTheMapFromTheNewestHeights) {
    viewer_.Run(kNoTicks, [](ViewerState& s) {
        // Set before opening, so that the first canvas already has cells of 5 pixels and the pixel
        // read below falls inside the first one.
        s.MapCell = 5;
        OpenMap(s);
        // The pixel inside cell (0, 0), as a colour.
        const auto cell = [&s] {
            // Attached on each call, so the reading does not depend on which surface was used
            // last. Row 2, column 2 is the middle of a cell of 5 pixels, away from its edges.
            AttachSurface(s.MapWindow, kMapDisplayId, false);
            const std::uint32_t p = GetBits().Pixels()[2 * GetCanvasSize().width + 2];
            // Swaps red and blue, because a pixel keeps red in bits 16 to 23 while the colour
            // constants keep it in the lowest byte: 0x00FF0000 becomes 0x000000FF.
            return static_cast<std::int32_t>(((p & 0xFF) << 16) | (p & 0xFF00) | (p >> 16));
        };
        EXPECT_EQ(cell(), kMapBlue);
        // A sunken splash comes back raised by the next step: 460 of 512.
        Splash(s.Field, 0, 0, 0, -512);
        // The splash is already in the field when the lock is set, so a tick that ignored the lock
        // would show at once as a cell that is no longer blue.
        s.LockImage = 1;
        AnimationTick(s);
        EXPECT_EQ(cell(), kMapBlue);  // locked: neither stepped nor redrawn
        s.LockImage = 0;
        AnimationTick(s);
        EXPECT_EQ(cell(), Gradient(460.0f / 512, kMapBlue, kMapRed));
        s.MapAsColor = 1;
        AnimationTick(s);
        // Read after the tick, because the map takes its colour from the frame that this tick
        // produced. The first cell then shows the display's first pixel, with the same exchange of
        // red and blue.
        const std::uint32_t shown = s.OutSnapshot.Pixels()[0];
        EXPECT_EQ(cell(), static_cast<std::int32_t>(((shown & 0xFF) << 16) | (shown & 0xFF00) |
                                                    (shown >> 16)));
    });
}

}  // namespace
