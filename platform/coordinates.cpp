// Client and screen coordinates through the widgets that hold each window's client area.
#include "platform/coordinates.h"

#include <QPoint>
#include <QWidget>

#include "platform/qt/qt_controls.h"

namespace {

QWidget* ClientWidget(WindowHandle handle) {
    Window* window = ToWindow(handle);
    return window != nullptr ? ClientWidgetOf(window) : nullptr;
}

}  // namespace

Point ScreenToClient(WindowHandle window, Point screen) {
    Point client = screen;
    MapWindowPoints(nullptr, window, std::span(&client, 1));
    return client;
}

Point ClientToScreen(WindowHandle window, Point client) {
    Point screen = client;
    MapWindowPoints(window, nullptr, std::span(&screen, 1));
    return screen;
}

void MapWindowPoints(WindowHandle from, WindowHandle to, std::span<Point> points) {
    QWidget* source = ClientWidget(from);
    QWidget* target = ClientWidget(to);
    if ((from != nullptr && source == nullptr) || (to != nullptr && target == nullptr)) return;
    // Client origins on the screen; the difference moves every point alike.
    const QPoint sourceOrigin = source != nullptr ? source->mapToGlobal(QPoint(0, 0)) : QPoint();
    const QPoint targetOrigin = target != nullptr ? target->mapToGlobal(QPoint(0, 0)) : QPoint();
    const QPoint shift = sourceOrigin - targetOrigin;
    for (Point& p : points) {
        p.x += shift.x();
        p.y += shift.y();
    }
}
