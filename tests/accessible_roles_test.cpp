// What assistive technology finds walking the running viewer's windows: frames and dialogs
// named by their captions, a tool bar, the pictures named, no hidden control showing, and the
// popup menus and tooltips that are open.
#include "viewer/main_dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/qt/qt_window.h"
#include "platform/toolbar.h"
#include "tests/support/viewer_run.h"
#include "viewer/command_table.h"
#include "viewer/commands.h"
#include "viewer/data_map.h"

namespace {

// Every interface reachable from the application's root, each with its depth-first path.
std::vector<QAccessibleInterface*> Tree() {
    std::vector<QAccessibleInterface*> all;
    const std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node,
                                                                     int depth) {
        if (node == nullptr || depth > 8) return;
        all.push_back(node);
        for (int i = 0; i < node->childCount(); ++i) walk(node->child(i), depth + 1);
    };
    walk(QAccessible::queryAccessibleInterface(qApp), 0);
    return all;
}

QAccessibleInterface* Found(QAccessible::Role role, const QString& name) {
    for (QAccessibleInterface* node : Tree()) {
        if (node->role() == role && node->text(QAccessible::Name) == name) return node;
    }
    return nullptr;
}

QAccessibleInterface* Of(WindowHandle window) {
    return QAccessible::queryAccessibleInterface(window->widget.data());
}

void OpenMap(ViewerState& s) {
    s.MapShown = 1;
    DisplayMap(s);
    ProcessPendingMessages();
}

class AccessibleRoles : public ViewerTest {};

TEST_F(AccessibleRoles, WindowsToolBarAndPicturesAreNamedByWhatTheyAre) {
    Run(kNoTicks, [](ViewerState& s) {
        OpenMap(s);
        QAccessibleInterface* main = Found(QAccessible::Window, "Plashwell   v2.0");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main, Of(s.MainDialog));
        QAccessibleInterface* map =
            Found(QAccessible::Dialog, QString::fromStdString(GetWindowText(s.MapWindow)));
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(map, Of(s.MapWindow));

        QAccessibleInterface* bar = Of(s.ToolbarWindow);
        EXPECT_EQ(bar->role(), QAccessible::ToolBar);
        EXPECT_EQ(bar->parent(), main);
        QAccessibleInterface* picture = Of(s.DisplayControl);
        EXPECT_EQ(picture->role(), QAccessible::Graphic);
        EXPECT_EQ(picture->text(QAccessible::Name), "Picture: foot.jpg");
        QAccessibleInterface* grid = Of(GetDlgItem(s.MapWindow, kMapDisplayId));
        EXPECT_EQ(grid->role(), QAccessible::Graphic);
        EXPECT_EQ(grid->text(QAccessible::Name), "Data map");
        EXPECT_EQ(grid->parent(), map);

        // The Settings button's arrow says what it does.
        EXPECT_NE(Found(QAccessible::Button, "More settings"), nullptr);
        EXPECT_NE(Found(QAccessible::Button, "Settings"), nullptr);
    });
}

// A hidden panel's labels and sliders are not showing, and show again with the panel.
TEST_F(AccessibleRoles, TheHiddenPanelsControlsAreNotShowing) {
    Run(std::string(kNoTicks) + "ShowTrackBars= 0\n", [](ViewerState& s) {
        const auto sliders = [] {
            std::vector<QAccessibleInterface*> found;
            for (QAccessibleInterface* node : Tree()) {
                if (node->role() == QAccessible::Slider) found.push_back(node);
            }
            return found;
        };
        ASSERT_EQ(sliders().size(), 5u);
        for (QAccessibleInterface* slider : sliders()) {
            EXPECT_TRUE(slider->state().invisible) << slider->text(QAccessible::Name).toStdString();
        }
        RunCommand(s, 525);  // Settings shows the panel
        ProcessPendingMessages();
        for (QAccessibleInterface* slider : sliders()) {
            EXPECT_FALSE(slider->state().invisible)
                << slider->text(QAccessible::Name).toStdString();
            EXPECT_GE(slider->rect().left(), 0);
        }
    });
}

// While a popup menu shows, the window it opened over lists it among its children, with its
// items, so a screen reader walking the windows can read and choose them; closed, it is gone.
struct OpenMenu {
    const char* name;
    const char* item;
    std::function<void(ViewerState&)> open;
    std::function<WindowHandle(const ViewerState&)> over;
};

class PopupMenus : public AccessibleRoles, public ::testing::WithParamInterface<OpenMenu> {};

TEST_P(PopupMenus, AreInTheTreeWhileTheyShow) {
    Run(kNoTicks, [](ViewerState& s) {
        OpenMap(s);
        bool seen = false;
        RunLater(80, [&s, &seen] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            QAccessibleInterface* menu = nullptr;
            for (QAccessibleInterface* node : Tree()) {
                if (node->role() == QAccessible::PopupMenu) menu = node;
            }
            ASSERT_NE(menu, nullptr) << "no popup menu in the tree";
            EXPECT_EQ(menu->object(), popup);
            // Listed last among the children of the window it opened over.
            QAccessibleInterface* window = Of(GetParam().over(s));
            EXPECT_EQ(window->child(window->childCount() - 1), menu);
            EXPECT_EQ(window->indexOfChild(menu), window->childCount() - 1);
            bool item = false;
            for (int i = 0; i < menu->childCount(); ++i) {
                item = item || menu->child(i)->text(QAccessible::Name) == GetParam().item;
            }
            EXPECT_TRUE(item) << GetParam().item;
            seen = true;
            popup->close();
        });
        GetParam().open(s);
        ProcessPendingMessages();
        EXPECT_TRUE(seen);
        for (QAccessibleInterface* node : Tree()) EXPECT_NE(node->role(), QAccessible::PopupMenu);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PopupMenus,
    ::testing::Values(OpenMenu{"DataMapMenu", "Cell Size 25",
                               [](ViewerState& s) {
                                   SendMessage(s.MapWindow, WM_CONTEXTMENU, 0, MakeLParam(20, 20));
                               },
                               [](const ViewerState& s) { return s.MapWindow; }},
                      OpenMenu{"SettingsDropDown", "Apply Default Settings",
                               [](ViewerState& s) {
                                   const Rect button = GetToolbarItemRect(s.ToolbarWindow, 525);
                                   InjectMouse(s.ToolbarWindow, MouseAction::Press,
                                               button.right - 3, (button.top + button.bottom) / 2,
                                               MK_LBUTTON);
                               },
                               [](const ViewerState& s) { return s.MainDialog; }}),
    [](const ::testing::TestParamInfo<OpenMenu>& param) { return std::string(param.param.name); });

// Every node below the interface, depth first.
std::vector<QAccessibleInterface*> Below(QAccessibleInterface* top) {
    std::vector<QAccessibleInterface*> all;
    const std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        for (int i = 0; i < node->childCount(); ++i) {
            if (QAccessibleInterface* child = node->child(i)) {
                all.push_back(child);
                walk(child);
            }
        }
    };
    walk(top);
    return all;
}

int ScrollBarsBelow(QAccessibleInterface* top) {
    int bars = 0;
    for (QAccessibleInterface* node : Below(top)) {
        if (node->role() == QAccessible::ScrollBar) {
            ++bars;
            EXPECT_FALSE(node->rect().isEmpty());
            EXPECT_FALSE(node->state().invisible);
        }
    }
    return bars;
}

// The picture and the map list no switched-off scroll bars (Qt keeps them, 0 x 0 and unnamed);
// a map grid larger than its window lists the bars it shows.
TEST_F(AccessibleRoles, OnlyScrollBarsThatShowAreInTheTree) {
    Run(std::string(kNoTicks) + "AutoFit= 0\nMapCell= 10\nMapW= 50\nMapH= 50\nMapDialogW= 600\n" +
            "MapDialogH= 600\n",
        [](ViewerState& s) {
            OpenMap(s);
            QAccessibleInterface* picture = Of(s.DisplayControl);
            QAccessibleInterface* grid = Of(GetDlgItem(s.MapWindow, kMapDisplayId));
            EXPECT_EQ(ScrollBarsBelow(picture), 0);
            EXPECT_EQ(ScrollBarsBelow(grid), 0);
            for (QAccessibleInterface* node : Below(picture)) {
                EXPECT_FALSE(node->rect().isEmpty()) << node->role();
            }
            SendMessage(s.MapWindow, WM_COMMAND, kMapCell50Command, 0);  // 50 x 50 cells of 50
            ProcessPendingMessages();
            EXPECT_EQ(ScrollBarsBelow(grid), 2);
            EXPECT_EQ(ScrollBarsBelow(picture), 0);
        });
}

// The data map menu's cell sizes and map sizes are exclusive choices: radio items with radio
// marks, the one in use checked; its on/off items stay plain items with check marks. A radio
// item pressed by assistive technology is chosen as a click chooses it.
TEST_F(AccessibleRoles, TheMapMenusExclusiveChoicesAreRadioItems) {
    Run(std::string(kNoTicks) + "MapCell= 10\nMapW= 50\nMapH= 50\n", [](ViewerState& s) {
        OpenMap(s);
        bool seen = false;
        RunLater(80, [&seen] {
            auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(popup, nullptr);
            QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(popup);
            std::map<std::string, QAccessibleInterface*> items;
            for (int i = 0; i < menu->childCount(); ++i) {
                QAccessibleInterface* item = menu->child(i);
                items[item->text(QAccessible::Name).toStdString()] = item;
                EXPECT_EQ(item->parent(), menu);
                EXPECT_EQ(menu->indexOfChild(item), i);
            }
            for (const char* name : {"Cell Size 5", "Cell Size 10", "Cell Size 25", "Cell Size 50",
                                     "Map Size 25x25", "Map Size 50x50", "Map Size 100x100"}) {
                ASSERT_TRUE(items.contains(name)) << name;
                QAccessibleInterface* item = items[name];
                EXPECT_EQ(item->role(), QAccessible::RadioButton) << name;
                EXPECT_TRUE(item->state().checkable) << name;
                const bool inUse =
                    std::string(name) == "Cell Size 10" || std::string(name) == "Map Size 50x50";
                EXPECT_EQ(item->state().checked, inUse) << name;
                EXPECT_FALSE(item->rect().isEmpty()) << name;
            }
            for (const char* name : {"AutoFit Map Dialog", "Display Text on Map"}) {
                ASSERT_TRUE(items.contains(name)) << name;
                EXPECT_EQ(items[name]->role(), QAccessible::MenuItem) << name;
            }
            // Radio marks: Qt's styles draw an exclusive group's checkable items with them.
            for (QAction* action : popup->actions()) {
                if (!action->text().startsWith("Cell Size") &&
                    !action->text().startsWith("Map Size"))
                    continue;
                ASSERT_NE(action->actionGroup(), nullptr) << action->text().toStdString();
                EXPECT_TRUE(action->actionGroup()->isExclusive());
                EXPECT_TRUE(action->isCheckable());
            }
            seen = true;
            items["Cell Size 25"]->actionInterface()->doAction(
                QAccessibleActionInterface::pressAction());
        });
        SendMessage(s.MapWindow, WM_CONTEXTMENU, 0, MakeLParam(20, 20));
        ProcessPendingMessages();
        EXPECT_TRUE(seen);
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
        EXPECT_EQ(s.MapCell, 25);
    });
}

// A button's tooltip, while it shows, is a tooltip in the tree with the button's text.
TEST_F(AccessibleRoles, AShownTooltipIsInTheTree) {
    Run(kNoTicks, [](ViewerState& s) {
        QToolButton* rain = nullptr;
        for (QToolButton* button : s.ToolbarWindow->widget->findChildren<QToolButton*>()) {
            if (button->text() == "Rain") rain = button;
        }
        ASSERT_NE(rain, nullptr);
        const QPoint at(5, 5);
        QHelpEvent hover(QEvent::ToolTip, at, rain->mapToGlobal(at));
        QApplication::sendEvent(rain, &hover);
        ASSERT_TRUE(QToolTip::isVisible());
        EXPECT_NE(Found(QAccessible::ToolTip, "Enable Rain Drops"), nullptr);
        QToolTip::hideText();
    });
}

}  // namespace
