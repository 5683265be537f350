// How the layer's windows and controls present themselves to assistive technology: the roles
// Qt cannot tell from a plain widget, a window's open popup menu among its children, no
// switched-off scroll bars, and a menu's exclusive choices as radio items.

// The layer's headers first: the platform header behind QApplication declares a global that
// the layer's names would otherwise shadow.
#include "platform/qt/qt_window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScrollBar>
#include <vector>

namespace {

// A scroll area's bar that is switched off: Qt keeps it, 0 x 0 and unnamed, in a hidden
// container of its own.
bool IsHiddenScrollBar(const QObject* object) {
    const auto* widget = qobject_cast<const QWidget*>(object);
    if (widget == nullptr || !widget->isHidden()) return false;
    return qobject_cast<const QScrollBar*>(widget) != nullptr ||
           widget->objectName().startsWith(QLatin1String("qt_scrollarea_"));
}

class LayerAccessible : public QAccessibleWidget {
  public:
    LayerAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Qt lists no popup among a window's children, nor among the application's: a menu open
    // over the window is listed last among the window's, so that assistive technology walking
    // the windows reaches it and its items while it shows. (Its own parent stays Qt's: the
    // application, as for every window.) Switched-off scroll bars are not listed.
    int childCount() const override {
        return static_cast<int>(Own().size()) + (ShownMenu() != nullptr ? 1 : 0);
    }
    QAccessibleInterface* child(int index) const override {
        const std::vector<QAccessibleInterface*> own = Own();
        if (index >= 0 && index < static_cast<int>(own.size()))
            return own[static_cast<std::size_t>(index)];
        if (QMenu* menu = ShownMenu(); menu != nullptr && index == static_cast<int>(own.size()))
            return QAccessible::queryAccessibleInterface(menu);
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        const std::vector<QAccessibleInterface*> own = Own();
        for (std::size_t i = 0; i < own.size(); ++i) {
            if (own[i] == child) return static_cast<int>(i);
        }
        if (QMenu* menu = ShownMenu(); menu != nullptr && child->object() == menu)
            return static_cast<int>(own.size());
        return -1;
    }

  private:
    std::vector<QAccessibleInterface*> Own() const {
        std::vector<QAccessibleInterface*> own;
        for (int i = 0; i < QAccessibleWidget::childCount(); ++i) {
            QAccessibleInterface* child = QAccessibleWidget::child(i);
            if (child != nullptr && !IsHiddenScrollBar(child->object())) own.push_back(child);
        }
        return own;
    }
    QMenu* ShownMenu() const {
        for (QMenu* menu : widget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
            if (menu->isVisible()) return menu;
        }
        return nullptr;
    }
};

// A menu item as assistive technology reads it: a radio item where it is one of exclusive
// choices (an exclusive action group), else a plain item, checkable where it is.
class MenuItemAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    MenuItemAccessible(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    bool isValid() const override { return !action_.isNull() && !menu_.isNull(); }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(menu_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        if (!isValid() || action_->isSeparator()) return {};
        if (kind == QAccessible::Name) return QString(action_->text()).remove(u'&');
        if (kind == QAccessible::Accelerator)
            return action_->shortcut().toString(QKeySequence::NativeText);
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect item = menu_->actionGeometry(action_);
        return {menu_->mapToGlobal(item.topLeft()), item.size()};
    }
    QAccessible::Role role() const override {
        if (!isValid()) return QAccessible::MenuItem;
        if (action_->isSeparator()) return QAccessible::Separator;
        return IsExclusive() ? QAccessible::RadioButton : QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        state.invisible = !menu_->isVisible() || !action_->isVisible();
        if (action_->isSeparator()) return state;
        state.focusable = true;
        state.checkable = action_->isCheckable();
        state.checked = action_->isChecked();
        state.disabled = !action_->isEnabled();
        if (menu_->activeAction() == action_) {
            state.focused = true;
            state.hotTracked = true;
        }
        return state;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        if (!isValid() || action_->isSeparator()) return {};
        return {pressAction()};
    }
    // Chosen as a user chooses it: the menu closes and reports the item.
    void doAction(const QString& name) override {
        if (name != pressAction() || !isValid() || !action_->isEnabled()) return;
        menu_->setActiveAction(action_);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu_, &enter);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    bool IsExclusive() const {
        const QActionGroup* group = action_->actionGroup();
        return group != nullptr && group->exclusionPolicy() != QActionGroup::ExclusionPolicy::None;
    }

    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

// A popup menu whose items are read as MenuItemAccessible says; Qt's own takes only plain items
// for its children.
class MenuAccessible : public QAccessibleWidget {
  public:
    explicit MenuAccessible(QMenu* menu) : QAccessibleWidget(menu, QAccessible::PopupMenu) {}

    int childCount() const override { return static_cast<int>(Menu()->actions().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QAction*> actions = Menu()->actions();
        if (index < 0 || index >= actions.size()) return nullptr;
        return ItemOf(actions[index]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        return static_cast<int>(Menu()->actions().indexOf(qobject_cast<QAction*>(child->object())));
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        QAction* action = Menu()->actionAt(Menu()->mapFromGlobal(QPoint(x, y)));
        return action != nullptr ? ItemOf(action) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        QAction* action = Menu()->activeAction();
        return action != nullptr ? ItemOf(action) : nullptr;
    }

  private:
    QMenu* Menu() const { return static_cast<QMenu*>(widget()); }
    QAccessibleInterface* ItemOf(QAction* action) const {
        if (QAccessibleInterface* known = QAccessible::queryAccessibleInterface(action))
            return known;
        QAccessibleInterface* item = new MenuItemAccessible(Menu(), action);
        QAccessible::registerAccessibleInterface(item);
        return item;
    }
};

}  // namespace

void PresentMenu(QMenu* menu) {
    QAccessible::registerAccessibleInterface(new MenuAccessible(menu));
}

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) {
    // Registered before anyone asks, the interface is the one Qt hands out for the widget, and
    // goes with it.
    QAccessible::registerAccessibleInterface(new LayerAccessible(widget, role));
}
