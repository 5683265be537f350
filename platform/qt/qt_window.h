// Inside the layer only: how windows, controls and canvases are realised with Qt widgets.
#pragma once

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QWidget>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QBackingStore;
class QWindow;

#include "engine/field_span.h"
#include "engine/step_threads.h"
#include "platform/handles.h"

class QEventLoop;
class QMenu;
class QMouseEvent;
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
    // The outer size and top-left corner asked for before the frame around the window was
    // known; applied from the loop once the windowing system has framed the shown window.
    QSize pendingOuter;
    std::optional<QPoint> pendingPlace;
    bool frameKnown = false;
    // Inside another program's window or the desktop's background: placed by the layer alone,
    // never moved into reach or settled.
    bool embedded = false;
    // The outer rectangle the window was seen to hold once placed. Scaled by a fraction, the
    // rectangle in device pixels rounds back to logical ones a pixel off; that is still it.
    QRect heldOuter;
    // Whether the full-screen keys act on the dialog, and the outer rectangle it had before it
    // went full screen, which leaving gives back.
    bool fullScreenKeys = false;
    std::optional<QRect> beforeFullScreen;
    // The one control a full-screen dialog shows, on black; the controls it hid for that, to
    // be shown again; whether it is shown so; the timer that hides the resting pointer.
    Window* fullScreenShown = nullptr;
    std::vector<QPointer<QWidget>> hiddenForFullScreen;
    bool bareFullScreen = false;
    QTimer* pointerRest = nullptr;
    // The outer top-left last asked for: all a platform that never tells a client its place
    // can report.
    QPoint askedPlace;
    // Last client size reported by WM_SIZE, so a size is reported once however Qt repeats it.
    int reportedW = -1;
    int reportedH = -1;
    bool reportedMinimized = false;
};

// The canvas of a display control; also the canvas of a memory bitmap (without a widget),
// with the drawing state the surface operations keep per surface.
struct Canvas {
    // Format_RGB32: byte for byte the snapshot's pixel layout, with 0xFF in the spare byte; the
    // spare byte of a shared canvas is the snapshot's, and set on every copy out of it.
    QImage image;
    // The snapshot pixels the image lies over, from ShareBits until the image is replaced; the
    // image still lies over them only while its bits are these.
    const std::uint32_t* sharedPixels = nullptr;
    bool Shared() const {
        return sharedPixels != nullptr &&
               reinterpret_cast<const std::uint32_t*>(image.constBits()) == sharedPixels;
    }
    // Of a display control on a screen of more device pixels: what it shows in place of the
    // image, of the image's size times the screen's ratio (devicePixelRatio set), 0xFF in every
    // spare byte. Null when the image is shown.
    QImage device;
    std::int32_t foreground = 0x00000000;  // 0x00BBGGRR
    std::int32_t background = 0x00FFFFFF;
    bool transparent = false;  // text and hatches leave the background as it is
    int penWidth = 1;
    double positionX = 0;  // where DrawText leaves the drawing position
    double positionY = 0;
};

// A canvas image of the given size in Format_RGB32 filled with the colour (0x00BBGGRR); a
// null image when the size is empty or beyond the pixel limit of surfaces.
QImage NewCanvasImage(int width, int height, std::int32_t color);
// Qt's colour of a 0x00BBGGRR value.
QColor ColorOf(std::int32_t bgr);
// The canvas pixel of a 0x00BBGGRR value, ColorOf(bgr).rgb() without building a QColor: the
// drawing that sets pixels directly asks for it thousands of times a frame.
inline QRgb RgbOf(std::int32_t bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    return 0xFF000000u | ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF);
}

// A display control: shows its canvas, with scroll bars where the canvas outgrows the control.
class DisplayWidget : public QAbstractScrollArea {
  public:
    DisplayWidget(Window* window, QWidget* parent);
    Window* window;
    // The canvas, first brought in line with the control's current size.
    Canvas& CurrentCanvas();
    // Client size of the control (the viewport without scroll bars); the canvas is at least
    // this large. Worked out from the control's size, so it holds before Qt lays it out.
    QSize ClientSize() const;
    // Resizes the control so its client area and canvas are w x h; the canvas then follows the
    // client size again.
    void SetClientSize(int w, int h);
    // Asks for a canvas of at least w x h (0 keeps the canvas's present size in that dimension).
    // The canvas stays within the pixel limit of surfaces: a larger request is cut down.
    void SetCanvasSize(int w, int h);
    // Repaints the whole client area from the canvas at once.
    void ShowCanvas();
    // Repaints the part of the client area that shows this part of the canvas.
    void ShowCanvas(const QRect& part);
    // Repaints the parts of the client area that show these parts of the canvas.
    void ShowCanvas(std::span<const CellRect> parts);
    // The part of the canvas the control shows at its present scroll position.
    QRect View();
    // The window's image opened for writing under the whole canvas, as BeginWindowWrite
    // describes; nothing opened when it cannot be written so.
    WindowPixels BeginWriteInWindow();
    // Closes what BeginWriteInWindow opened, and hands the window's tiles around the parts
    // (canvas coordinates) to the window system.
    void EndWriteInWindow(std::span<const CellRect> parts);

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

  private:
    struct Layout {
        bool horizontalBar = false;
        bool verticalBar = false;
        QSize client;
        QSize canvas;
    };
    Layout ComputeLayout() const;
    void FitCanvas();
    bool SendMouse(QEvent* event);
    void ShowCanvasParts(const QRect& part, std::span<const CellRect> parts);
    // Where the viewport lies in its window's backing store, for writing there directly.
    struct WindowPlace {
        QBackingStore* store = nullptr;
        QWindow* shown = nullptr;
        QPoint at;   // the viewport's top-left
        QRect area;  // the part of the viewport in view, clipped by every parent
    };
    // False where writing into the backing store could not show exactly what a repaint would.
    bool FindWindowPlace(WindowPlace& place);
    // The region to hand the window system for the part (window coordinates), kept while the
    // part stays the same.
    const QRegion& FlushRegion(const QRect& part);
    bool ShowInBackingStore(const QRect& part, std::span<const CellRect> parts);
    // Copies the canvas under rect (viewport coordinates) into the image, whose pixel at
    // origin is the viewport's top-left; what lies beyond the canvas is left to the caller.
    void CopyCanvasTo(QImage& target, QPoint origin, const QRect& rect, AfterBands after);

    Canvas canvas_;
    QSize asked_;  // canvas size asked for by SetCanvasSize; 0 follows the client size
    // Where ShowCanvas last wrote into the window, kept so an unchanged place costs nothing.
    // A part is widened to whole tiles of the window for that, so a growing ring changes it
    // seldom.
    QRect shownRect_;
    QRegion shownRegion_;
    // The window's image while BeginWriteInWindow has it open, and the region it opened.
    std::optional<WindowPlace> writing_;
    QRect writeRect_;
    QRegion writeRegion_;
    // The control size and request the canvas was last fitted to: drawing calls fit it often.
    QSize fittedSize_{-1, -1};
    QSize fittedAsked_{-1, -1};
    bool fitting_ = false;   // scrolls that fitting causes are not the user's
    double shownRatio_ = 0;  // the device pixel ratio its owner last heard of
};

// The outer rectangle of a window that opens or grows: kept exactly when it lies on one of the
// areas (a frame's border of up to 8 pixels may lie past a side or the bottom); otherwise moved
// onto the area it lies on most (the nearest, when on none) and, only when it is larger than
// that area, shrunk to it.
QRect ReachableOuter(const QRect& outer, const QList<QRect>& areas);
// Gives the widget, before assistive technology first asks for it, the role it presents
// (Qt takes any plain widget for a client area); a window's open popup menu, one parented to
// it, is then among its children while it shows.
void SetAccessibleRole(QWidget* widget, QAccessible::Role role);
// Gives a new popup menu, before assistive technology first asks for it, the presentation of
// its items: radio items for exclusive choices (an exclusive action group), else plain ones.
void PresentMenu(QMenu* menu);
// The live dialog whose top-level widget it is; nullptr for any other widget.
Window* DialogOf(const QWidget* top);
// Answers the menu keys and the full-screen keys in every dialog; once is enough.
void InstallDialogKeys();
// Shows the dialog full screen, or back where and as large as it was.
void ToggleFullScreen(Window* dialog);
// After a change of the dialog's window state: a dialog that allows full screen shows only its
// one control while full screen, on black, and hides the pointer while it rests.
void FollowFullScreen(Window* dialog);
// The pointer moved over the dialog: shown again, and hidden after the next rest.
void PointerMoved(Window* dialog);
// Sends WM_SIZE when a dialog's client size (or minimised state) changed since last reported.
void ReportClientSize(Window* dialog);
// Asks the window for its context menu as the platform's default processing does. The right
// button's release, already sent as WM_RBUTTONUP, asks at its screen point, but only inside
// the client rectangle: a drag that ends outside the window asks for nothing.
void RequestMenuOnRelease(Window* window, const QMouseEvent& release, const QRect& client);
// An icon of every embedded image of that name; with a valid size, each image is scaled to
// it. A null icon when no image of the name loads.
QIcon ResourceIcon(const std::string& name, QSize size = QSize());
Window* ToWindow(WindowHandle handle);  // nullptr for a destroyed or null handle

// Where input injected at a client point lands: the shown top-level widget of the window and
// the point in its coordinates; nothing for a handle without one.
struct InjectionPlace {
    QWidget* top;
    QPoint local;
};
std::optional<InjectionPlace> InjectionPlaceOf(WindowHandle handle, int x, int y);

// The widget of a live control of that kind behind the handle; nullptr for any other handle.
// Every control of a kind is made of one widget class, so no run-time type check: surfaces
// ask at every drawing call.
template <ControlKind kind, typename Widget>
Widget* ControlOf(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr || window->isDialog || window->kind != kind) return nullptr;
    return static_cast<Widget*>(window->widget.data());
}

inline constexpr auto DisplayOf = &ControlOf<ControlKind::Display, DisplayWidget>;
