// Timers realised with precise Qt timers owned by the window's widget.
#include "platform/timer.h"

#include <QTimer>
#include <algorithm>

#include "platform/qt/qt_window.h"

void SetTimer(WindowHandle handle, WParam id, int milliseconds) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    QTimer*& timer = window->timers[id];
    if (timer == nullptr) {
        timer = new QTimer(window->widget);
        timer->setTimerType(Qt::PreciseTimer);
        QObject::connect(timer, &QTimer::timeout,
                         [handle, id] { SendMessage(handle, WM_TIMER, id, 0); });
    }
    // Like the platform, a period below one millisecond counts as the shortest one.
    timer->start(std::max(milliseconds, 1));
}

void KillTimer(WindowHandle handle, WParam id) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    auto found = window->timers.find(id);
    if (found == window->timers.end()) return;
    delete found->second;
    window->timers.erase(found);
}
