// What assistive technology finds walking the running viewer's windows: frames and dialogs
// named by their captions, a tool bar, the pictures named, no hidden control showing, and the
// popup menus and tooltips that are open.
#include "viewer/main_dialog.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QToolButton>
#include <QToolTip>
#include <functional>
#include <string>
#include <vector>

#include "platform/qt/qt_window.h"
#include "platform/toolbar.h"
#include "tests/support/viewer_run.h"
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
