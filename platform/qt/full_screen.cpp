// Full screen as picture viewers show it: the dialog's one control alone on black, the pointer
// hidden while it rests, and the window given back exactly as it was.
#include "platform/qt/qt_window.h"
#include "platform/window.h"

#include <QApplication>
#include <QCursor>
#include <QTimer>
#include <QWindow>

namespace {

// Pointer moves over any window of the program reach the dialog whose window it is.
class PointerWatch : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseMove) return false;
        auto* window = qobject_cast<QWindow*>(watched);
        if (window == nullptr) return false;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->windowHandle() != window) continue;
            if (Window* dialog = DialogOf(top); dialog != nullptr && dialog->bareFullScreen)
                PointerMoved(dialog);
            break;
        }
        return false;
    }
};

void WatchPointer() {
    static PointerWatch* watch = nullptr;
    if (watch != nullptr) return;
    watch = new PointerWatch;
    qApp->installEventFilter(watch);
}

void ShowBare(Window* dialog) {
    dialog->bareFullScreen = true;
    dialog->hiddenForFullScreen.clear();
    for (Window* child : dialog->children) {
        if (child == dialog->fullScreenShown || child->destroyed || child->widget.isNull())
            continue;
        if (child->widget->isHidden()) continue;
        dialog->hiddenForFullScreen.emplace_back(child->widget);
        child->widget->hide();
    }
    if (dialog->pointerRest == nullptr) {
        dialog->pointerRest = new QTimer(dialog->widget);
        dialog->pointerRest->setSingleShot(true);
        // Never early: a coarse timer may fire a twentieth before its time.
        dialog->pointerRest->setTimerType(Qt::PreciseTimer);
        dialog->pointerRest->setInterval(kPointerRestMs);
        QObject::connect(dialog->pointerRest, &QTimer::timeout, dialog->widget, [dialog] {
            if (dialog->bareFullScreen) dialog->widget->setCursor(Qt::BlankCursor);
        });
    }
    dialog->pointerRest->start();
    dialog->widget->update();
}

void ShowDressed(Window* dialog) {
    dialog->bareFullScreen = false;
    if (dialog->pointerRest != nullptr) dialog->pointerRest->stop();
    dialog->widget->unsetCursor();
    for (const QPointer<QWidget>& hidden : dialog->hiddenForFullScreen) {
        if (!hidden.isNull()) hidden->show();
    }
    dialog->hiddenForFullScreen.clear();
    dialog->widget->update();
}

}  // namespace

void ToggleFullScreen(Window* dialog) {
    QWidget* widget = dialog->widget;
    if (!widget->isFullScreen()) {
        const Rect r = GetWindowRect(dialog);
        dialog->beforeFullScreen = QRect(r.left, r.top, r.Width(), r.Height());
        widget->setWindowState(widget->windowState() | Qt::WindowFullScreen);
        return;
    }
    const QRect before = dialog->beforeFullScreen.value_or(QRect());
    dialog->beforeFullScreen.reset();
    widget->setWindowState(widget->windowState() & ~Qt::WindowFullScreen);
    // Window managers give back a place of their own choosing, a frame or a pixel off: the
    // window is placed again until it holds where it was.
    if (before.isValid() && !widget->isMaximized()) {
        SetWindowPos(dialog, before.left(), before.top(), before.width(), before.height(),
                     SWP_NOZORDER);
    }
}

void FollowFullScreen(Window* dialog) {
    if (dialog == nullptr || !dialog->fullScreenKeys || dialog->widget.isNull()) return;
    const bool full = dialog->widget->isFullScreen();
    if (full == dialog->bareFullScreen) return;
    if (full) {
        ShowBare(dialog);
    } else {
        ShowDressed(dialog);
    }
    // Laid out again for the new look even where the size stays (the window manager may have
    // sized the window before it said it was full screen).
    dialog->reportedW = -1;
}

void PointerMoved(Window* dialog) {
    dialog->widget->unsetCursor();
    if (dialog->pointerRest != nullptr) dialog->pointerRest->start();
}

void AllowFullScreen(WindowHandle handle, WindowHandle shownControl) {
    Window* window = ToWindow(handle);
    if (window == nullptr || !window->isDialog) return;
    window->fullScreenKeys = true;
    window->fullScreenShown = ToWindow(shownControl);
    WatchPointer();
}

bool IsFullScreen(WindowHandle handle) {
    Window* window = ToWindow(handle);
    return window != nullptr && window->widget->isFullScreen();
}

Rect GetRestoredWindowRect(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return {};
    if (window->beforeFullScreen && window->beforeFullScreen->isValid()) {
        const QRect& r = *window->beforeFullScreen;
        return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    }
    return GetWindowRect(window);
}
