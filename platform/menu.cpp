// Popup menus realised with QMenu; the records outlive the menus so a stale handle is safe.
#include "platform/menu.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPointer>
#include <QWindow>
#include <deque>

#include "platform/qt/qt_window.h"

struct Menu {
    QPointer<QMenu> menu;
    bool destroyed = false;
};

namespace {

std::deque<Menu>& AllMenus() {
    static std::deque<Menu> menus;
    return menus;
}

QMenu* MenuOf(MenuHandle handle) {
    if (handle == nullptr || handle->destroyed) return nullptr;
    return handle->menu.data();
}

constexpr const char* kIdProperty = "plashCommandId";
constexpr const char* kStateProperty = "plashMenuState";

int IdOf(const QAction* action) {
    return action->property(kIdProperty).toInt();
}

QAction* ItemOf(MenuHandle handle, int id) {
    QMenu* menu = MenuOf(handle);
    if (menu == nullptr) return nullptr;
    for (QAction* action : menu->actions()) {
        if (IdOf(action) == id && !action->isSeparator()) return action;
    }
    return nullptr;
}

// Shows the state the menu holds: Qt flips a checkable item when it is chosen, the platform's
// menus do not. A radio item is always checkable, so that its mark is a radio mark.
void ShowState(QAction* action) {
    const std::uint32_t state = action->property(kStateProperty).toUInt();
    action->setCheckable(action->actionGroup() != nullptr || (state & MFS_CHECKED) != 0);
    action->setChecked((state & MFS_CHECKED) != 0);
    action->setEnabled((state & MFS_DISABLED) == 0);
}

}  // namespace

MenuHandle CreatePopupMenu() {
    Menu& record = AllMenus().emplace_back();
    record.menu = new QMenu();
    PresentMenu(record.menu);
    return &record;
}

void AppendMenuItem(MenuHandle handle, int id, const std::string& text) {
    QMenu* menu = MenuOf(handle);
    if (menu == nullptr) return;
    QAction* action = menu->addAction(QString::fromStdString(text));
    action->setProperty(kIdProperty, id);
    action->setProperty(kStateProperty, MFS_ENABLED);
}

void AppendMenuRadioItem(MenuHandle handle, int id, const std::string& text) {
    QMenu* menu = MenuOf(handle);
    if (menu == nullptr) return;
    const QList<QAction*> before = menu->actions();
    QActionGroup* group = !before.isEmpty() ? before.back()->actionGroup() : nullptr;
    if (group == nullptr) group = new QActionGroup(menu);  // exclusive
    QAction* action = menu->addAction(QString::fromStdString(text));
    action->setProperty(kIdProperty, id);
    action->setProperty(kStateProperty, MFS_ENABLED);
    group->addAction(action);
    ShowState(action);
}

void AppendMenuSeparator(MenuHandle handle, int id) {
    QMenu* menu = MenuOf(handle);
    if (menu == nullptr) return;
    menu->addSeparator()->setProperty(kIdProperty, id);
}

bool SetMenuItemState(MenuHandle handle, int id, std::uint32_t state) {
    QAction* action = ItemOf(handle, id);
    if (action == nullptr) return false;
    action->setProperty(kStateProperty, state);
    ShowState(action);
    return true;
}

std::uint32_t GetMenuItemState(MenuHandle handle, int id) {
    const QAction* action = ItemOf(handle, id);
    return action != nullptr ? action->property(kStateProperty).toUInt() : 0;
}

int GetMenuItemCount(MenuHandle handle) {
    const QMenu* menu = MenuOf(handle);
    return menu != nullptr ? static_cast<int>(menu->actions().size()) : 0;
}

int GetMenuItemId(MenuHandle handle, int index) {
    const QMenu* menu = MenuOf(handle);
    if (menu == nullptr || index < 0 || index >= menu->actions().size()) return 0;
    return IdOf(menu->actions()[index]);
}

std::string GetMenuItemText(MenuHandle handle, int index) {
    const QMenu* menu = MenuOf(handle);
    if (menu == nullptr || index < 0 || index >= menu->actions().size()) return {};
    const QAction* action = menu->actions()[index];
    return action->isSeparator() ? std::string("-") : action->text().toStdString();
}

bool IsMenu(MenuHandle handle) {
    return MenuOf(handle) != nullptr;
}

void DestroyMenu(MenuHandle handle) {
    QMenu* menu = MenuOf(handle);
    if (menu == nullptr) return;
    handle->destroyed = true;
    // A menu destroyed from inside its own modal loop goes once the loop is done with it.
    menu->close();
    menu->deleteLater();
}

bool TrackPopupMenu(MenuHandle handle, std::uint32_t /*flags*/, int x, int y, WindowHandle owner) {
    QMenu* menu = MenuOf(handle);
    if (menu == nullptr || ToWindow(owner) == nullptr) return false;
    // The owner's child while it shows: assistive technology finds it among the owner's
    // children. Wayland places a popup only relative to the window it belongs to.
    QWidget* top = owner->widget->window();
    menu->setParent(top, menu->windowFlags());
    menu->winId();
    if (top->windowHandle() != nullptr)
        menu->windowHandle()->setTransientParent(top->windowHandle());
    const QPointer<QMenu> guard(menu);
    const QAction* chosen = menu->exec(QPoint(x, y));
    if (guard.isNull()) return false;
    // A menu outlives the window it last opened over.
    menu->setParent(nullptr, menu->windowFlags());
    for (QAction* action : menu->actions()) ShowState(action);
    if (chosen == nullptr || chosen->isSeparator()) return false;
    PostMessage(owner, WM_COMMAND, static_cast<WParam>(IdOf(chosen) & 0xFFFF), 0);
    return true;
}
