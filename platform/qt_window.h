// Inside the layer only: how windows, controls and canvases are realised with Qt widgets.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "platform/window.h"

class QEventLoop;
class QTimer;

// The record behind a WindowHandle. Records live until the process ends, so a stale handle
// is never dangling; `destroyed` makes every operation on it a no-op.
struct Window {
    QPointer<QWidget> widget;
    Window* parent = nullptr;  // the dialog of a control, the owner of an owned dialog
    std::vector<Window*> children;
    std::vector<Window*> owned;
    bool isDialog = false;
    ControlKind kind = ControlKind::Display;
    int id = 0;
    std::uint32_t style = 0;
    WindowProc proc = nullptr;
    bool procConnected = false;  // a dialog sees its messages only after WM_INITDIALOG returned
    bool destroyed = false;
    QEventLoop* modalLoop = nullptr;
    std::map<WParam, QTimer*> timers;
    // Last client size reported by WM_SIZE, so a size is reported once however Qt repeats it.
    int reportedW = -1;
    int reportedH = -1;
    bool reportedMinimized = false;
};

// The canvas of a display control; also the canvas of a memory bitmap (without a widget).
struct Canvas {
    QImage image;  // Format_RGB32: byte for byte the snapshot's pixel layout
};

// A display control: shows its canvas, with scroll bars where the canvas outgrows the control.
class DisplayWidget : public QAbstractScrollArea {
public:
    DisplayWidget(Window* window, QWidget* parent);
    Canvas canvas;
    Window* window;
    // Client size of the control (the viewport); the canvas is at least this large.
    void SetClientSize(int w, int h);
    void UpdateScrollBars();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
};

Window* ToWindow(WindowHandle handle);  // nullptr for a destroyed or null handle
DisplayWidget* DisplayOf(WindowHandle handle);  // nullptr unless a live display control
