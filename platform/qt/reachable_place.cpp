// Where a window opens so that a person can reach it: on one screen's room for windows, title
// bar, edges and all.
#include <QRect>
#include <algorithm>
#include <limits>

#include "platform/qt/qt_window.h"

namespace {

// A window placed against a screen's side or bottom with its frame's border beyond the edge
// (as the platform's own maximised windows are, 8 pixels out) is still wholly in reach.
constexpr int kBorderAllowance = 8;

bool Reachable(const QRect& outer, const QRect& area) {
    if (outer.width() > area.width() || outer.height() > area.height()) return false;
    const int inset = std::min({kBorderAllowance, outer.width() / 4, outer.height() / 4});
    return area.contains(outer.adjusted(inset, 0, -inset, -inset));
}

qint64 Overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64{both.width()} * both.height();
}

qint64 Distance(const QRect& a, const QRect& b) {
    const QPoint d = a.center() - b.center();
    return qint64{d.x()} * d.x() + qint64{d.y()} * d.y();
}

// The area the window lies on most; with none under it, the nearest.
const QRect& Home(const QRect& outer, const QList<QRect>& areas) {
    const QRect* home = &areas.front();
    for (const QRect& area : areas) {
        const qint64 overlap = Overlap(outer, area);
        const qint64 best = Overlap(outer, *home);
        if (overlap > best ||
            (overlap == 0 && best == 0 && Distance(outer, area) < Distance(outer, *home))) {
            home = &area;
        }
    }
    return *home;
}

}  // namespace

QRect ReachableOuter(const QRect& outer, const QList<QRect>& areas) {
    if (areas.isEmpty() || !outer.isValid()) return outer;
    for (const QRect& area : areas) {
        if (Reachable(outer, area)) return outer;
    }
    const QRect& area = Home(outer, areas);
    QRect fitted(outer.topLeft(), outer.size().boundedTo(area.size()));
    fitted.moveLeft(std::clamp(fitted.left(), area.left(), area.right() + 1 - fitted.width()));
    fitted.moveTop(std::clamp(fitted.top(), area.top(), area.bottom() + 1 - fitted.height()));
    return fitted;
}
