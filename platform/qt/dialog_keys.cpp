// Keys the layer answers for its dialogs itself: the context-menu keys, and full screen.
#include "platform/qt/qt_window.h"
#include "platform/window.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>

namespace {

bool IsMenuKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_Menu && held == Qt::NoModifier) ||
           (key.key() == Qt::Key_F10 && held == Qt::ShiftModifier);
}

bool IsFullScreenKey(const QKeyEvent& key) {
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    return (key.key() == Qt::Key_F11 && held == Qt::NoModifier) ||
           key.matches(QKeySequence::FullScreen);
}

// Keys the layer answers for its dialogs, whichever of their widgets has the focus.
// The keyboard's context-menu keys, the Menu key and Shift+F10, ask the dialog they are typed
// in for its menu, with no point (-1, -1). Qt raises a request for the Menu key only, and aims
// it at the application's focus widget, which after a popup menu may lie in another window;
// Qt's own request is therefore left unanswered.
// The full-screen keys toggle full screen where the dialog allows it; Escape only leaves it.
class DialogKeys : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        Window* dialog = DialogOf(static_cast<QWidget*>(watched)->window());
        if (dialog == nullptr) return false;
        if (IsMenuKey(*key)) {
            SendMessage(dialog, WM_CONTEXTMENU, reinterpret_cast<WParam>(dialog),
                        MakeLParam(-1, -1));
            return true;
        }
        if (!dialog->fullScreenKeys) return false;
        const bool leaving = key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier &&
                             dialog->widget->isFullScreen();
        if (!IsFullScreenKey(*key) && !leaving) return false;
        ToggleFullScreen(dialog);
        return true;
    }
};

}  // namespace

void InstallDialogKeys() {
    static DialogKeys* filter = nullptr;
    if (filter != nullptr) return;
    filter = new DialogKeys;
    qApp->installEventFilter(filter);
}
