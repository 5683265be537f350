// How the layer's windows and controls present themselves to assistive technology: the roles
// Qt cannot tell from a plain widget, and a window's open popup menu among its children.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QMenu>

#include "platform/qt/qt_window.h"

namespace {

class LayerAccessible : public QAccessibleWidget {
  public:
    LayerAccessible(QWidget* widget, QAccessible::Role role) : QAccessibleWidget(widget, role) {}

    // Qt lists no popup among a window's children, nor among the application's: a menu open
    // over the window is listed last among the window's, so that assistive technology walking
    // the windows reaches it and its items while it shows. (Its own parent stays Qt's: the
    // application, as for every window.)
    int childCount() const override { return Own() + (ShownMenu() != nullptr ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        if (QMenu* menu = ShownMenu(); menu != nullptr && index == Own())
            return QAccessible::queryAccessibleInterface(menu);
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (QMenu* menu = ShownMenu();
            menu != nullptr && child != nullptr && child->object() == menu)
            return Own();
        return QAccessibleWidget::indexOfChild(child);
    }

  private:
    int Own() const { return QAccessibleWidget::childCount(); }
    QMenu* ShownMenu() const {
        for (QMenu* menu : widget()->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
            if (menu->isVisible()) return menu;
        }
        return nullptr;
    }
};

}  // namespace

void SetAccessibleRole(QWidget* widget, QAccessible::Role role) {
    // Registered before anyone asks, the interface is the one Qt hands out for the widget, and
    // goes with it.
    QAccessible::registerAccessibleInterface(new LayerAccessible(widget, role));
}
