// The painting rule of the layer: a repaint asked for while a paint is under way is delivered
// by the loop right after it.
#include <QEvent>
#include <QWidget>

#include "platform/qt/qt_painting.h"

namespace {

int paintDepth = 0;  // one UI thread: a plain count

// Events during which Qt draws into a backing store: a widget's paint, a window's expose
// and the update request that flushes pending paints.
bool Paints(const QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint:
        case QEvent::UpdateRequest:
        case QEvent::Expose:
            return true;
        default:
            return false;
    }
}

}  // namespace

PaintScope::PaintScope(const QEvent* event) : paints_(event != nullptr && Paints(event)) {
    if (paints_) ++paintDepth;
}

PaintScope::~PaintScope() {
    if (paints_) --paintDepth;
}

bool InsidePaint() {
    return paintDepth > 0;
}

void RepaintNowOrAfter(QWidget* widget) {
    if (widget == nullptr) return;
    if (InsidePaint()) {
        widget->update();
    } else {
        widget->repaint();
    }
}

void RepaintNowOrAfter(QWidget* widget, const QRegion& region) {
    if (widget == nullptr) return;
    if (InsidePaint()) {
        widget->update(region);
    } else {
        widget->repaint(region);
    }
}

void RepaintNowOrAfter(QWidget* widget, const QRect& rect) {
    if (widget == nullptr) return;
    if (InsidePaint()) {
        widget->update(rect);
    } else {
        widget->repaint(rect);
    }
}
