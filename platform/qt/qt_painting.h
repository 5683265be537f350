// Inside the layer only: nothing repaints from inside a paint. A paint that starts another
// one re-enters Qt's backing store while it draws, which Qt does not survive.
#pragma once

#include <QRect>
#include <QRegion>

class QEvent;
class QWidget;

// Marks the delivery of one event; while an event that paints is delivered, InsidePaint()
// holds. The application object wraps every event in one.
class PaintScope {
  public:
    explicit PaintScope(const QEvent* event);
    ~PaintScope();
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;

  private:
    bool paints_;
};

bool InsidePaint();
// Paints the widget at once; inside a paint, asks for an update that the loop delivers
// right after it.
void RepaintNowOrAfter(QWidget* widget);
// The same for the part of the widget inside rect (widget coordinates).
void RepaintNowOrAfter(QWidget* widget, const QRect& rect);
// The same for the parts of the widget in the region.
void RepaintNowOrAfter(QWidget* widget, const QRegion& region);
