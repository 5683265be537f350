// Converting points between a window's client coordinates and the screen.
#pragma once

#include <span>

#include "platform/window.h"

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

// Screen point to the window's client coordinates (for a display control, its drawing area).
Point ScreenToClient(WindowHandle window, Point screen);
Point ClientToScreen(WindowHandle window, Point client);
// Moves points from one window's client coordinates to another's; a null handle stands for
// the screen. A destroyed window leaves the points as they are.
void MapWindowPoints(WindowHandle from, WindowHandle to, std::span<Point> points);
// A rectangle's two corners moved as MapWindowPoints moves points.
inline Rect MapWindowRect(WindowHandle from, WindowHandle to, Rect rect) {
    Point corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    MapWindowPoints(from, to, corners);
    return {corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}
