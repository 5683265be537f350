// The display control: a scroll area whose viewport shows the control's canvas and, for
// controls that take mouse input (SS_NOTIFY), turns the mouse into messages for the control.
#include <QContextMenuEvent>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>

#include "platform/qt_window.h"

namespace {

// Surfaces beyond this many pixels (256 MB at 4 bytes a pixel) are refused.
constexpr qint64 kMaxCanvasPixels = qint64{64} * 1024 * 1024;
// A requested canvas is cut to this edge, and then in height to the pixel limit.
constexpr int kMaxCanvasEdge = 32767;

WParam ButtonsOf(Qt::MouseButtons buttons) {
    WParam w = 0;
    if (buttons & Qt::LeftButton) w |= MK_LBUTTON;
    if (buttons & Qt::RightButton) w |= MK_RBUTTON;
    return w;
}

LParam PointParam(QPoint p) {
    return MakeLParam(p.x(), p.y());
}

}  // namespace

QColor ColorOf(std::int32_t bgr) {
    const auto v = static_cast<std::uint32_t>(bgr);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                  static_cast<int>((v >> 16) & 0xFF));
}

QImage NewCanvasImage(int width, int height, std::int32_t color) {
    if (width <= 0 || height <= 0 || qint64{width} * height > kMaxCanvasPixels) return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (!image.isNull()) image.fill(ColorOf(color));
    return image;
}

DisplayWidget::DisplayWidget(Window* owner, QWidget* parent)
    : QAbstractScrollArea(parent), window(owner) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The canvas covers the whole viewport, so nothing needs erasing first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    viewport()->setAutoFillBackground(false);
    horizontalScrollBar()->setSingleStep(16);
    verticalScrollBar()->setSingleStep(16);
    if ((window->style & SS_NOTIFY) != 0) {
        viewport()->setMouseTracking(true);
    } else {
        // The dialog underneath takes the input. Only the viewport lets it through, so the
        // scroll bars of a large canvas stay usable.
        viewport()->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
}

DisplayWidget::Layout DisplayWidget::ComputeLayout() const {
    const QSize outer = size();
    const int barW = verticalScrollBar()->sizeHint().width();
    const int barH = horizontalScrollBar()->sizeHint().height();
    Layout layout;
    // A bar taking room can make the other dimension need one too; two rounds settle it.
    for (int round = 0; round < 2; ++round) {
        const int clientW = outer.width() - (layout.verticalBar ? barW : 0);
        const int clientH = outer.height() - (layout.horizontalBar ? barH : 0);
        layout.horizontalBar = asked_.width() > clientW;
        layout.verticalBar = asked_.height() > clientH;
    }
    layout.client = QSize(std::max(outer.width() - (layout.verticalBar ? barW : 0), 0),
                          std::max(outer.height() - (layout.horizontalBar ? barH : 0), 0));
    layout.canvas = QSize(std::max(asked_.width(), layout.client.width()),
                          std::max(asked_.height(), layout.client.height()));
    return layout;
}

QSize DisplayWidget::ClientSize() const {
    return ComputeLayout().client;
}

void DisplayWidget::FitCanvas() {
    if (size() == fittedSize_ && asked_ == fittedAsked_) return;
    fittedSize_ = size();
    fittedAsked_ = asked_;
    fitting_ = true;
    const Layout layout = ComputeLayout();
    const auto policy = [](bool bar) {
        return bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    };
    if (horizontalScrollBarPolicy() != policy(layout.horizontalBar)) {
        setHorizontalScrollBarPolicy(policy(layout.horizontalBar));
    }
    if (verticalScrollBarPolicy() != policy(layout.verticalBar)) {
        setVerticalScrollBarPolicy(policy(layout.verticalBar));
    }
    if (canvas_.image.size() != layout.canvas) {
        // What was drawn stays top-left; the new part takes the background colour.
        QImage next =
            NewCanvasImage(layout.canvas.width(), layout.canvas.height(), canvas_.background);
        if (!next.isNull() && !canvas_.image.isNull()) {
            const int rows = std::min(next.height(), canvas_.image.height());
            const auto bytes =
                static_cast<std::size_t>(std::min(next.width(), canvas_.image.width())) * 4;
            for (int y = 0; y < rows; ++y) {
                std::memcpy(next.scanLine(y), canvas_.image.constScanLine(y), bytes);
            }
        }
        canvas_.image = std::move(next);
    }
    horizontalScrollBar()->setRange(0, layout.canvas.width() - layout.client.width());
    horizontalScrollBar()->setPageStep(std::max(layout.client.width(), 1));
    verticalScrollBar()->setRange(0, layout.canvas.height() - layout.client.height());
    verticalScrollBar()->setPageStep(std::max(layout.client.height(), 1));
    fitting_ = false;
}

Canvas& DisplayWidget::CurrentCanvas() {
    FitCanvas();
    return canvas_;
}

void DisplayWidget::SetClientSize(int w, int h) {
    asked_ = QSize();
    resize(std::max(w, 1), std::max(h, 1));
    FitCanvas();
}

void DisplayWidget::SetCanvasSize(int w, int h) {
    const QSize current = CurrentCanvas().image.size();
    const int width = std::min(w > 0 ? w : current.width(), kMaxCanvasEdge);
    const int height = std::min(h > 0 ? h : current.height(), kMaxCanvasEdge);
    const auto heightLimit = static_cast<int>(kMaxCanvasPixels / std::max(width, 1));
    asked_ = QSize(width, std::min(height, heightLimit));
    FitCanvas();
    viewport()->update();
}

QRect DisplayWidget::View() {
    const QSize canvas = CurrentCanvas().image.size();
    const QRect shown(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()),
                      ClientSize());
    return shown.intersected(QRect(QPoint(0, 0), canvas));
}

bool DisplayWidget::event(QEvent* event) {
    // Without SS_NOTIFY the viewport lets the mouse through to the dialog, and the wheel lands
    // here instead: it still scrolls a canvas larger than the control.
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void DisplayWidget::paintEvent(QPaintEvent* /*event*/) {
    FitCanvas();
    QPainter painter(viewport());
    const QPoint origin(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    if (!canvas_.image.isNull()) painter.drawImage(origin, canvas_.image);
    // Only while a resize is on its way can the viewport reach past the canvas.
    const QRect covered(origin, canvas_.image.size());
    const QRect all = viewport()->rect();
    if (!covered.contains(all)) {
        const QRegion rest = QRegion(all).subtracted(QRegion(covered));
        for (const QRect& r : rest) painter.fillRect(r, ColorOf(canvas_.background));
    }
}

void DisplayWidget::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    FitCanvas();
}

void DisplayWidget::scrollContentsBy(int dx, int /*dy*/) {
    viewport()->update();
    // The owner may draw only what is in view, so it hears of every scroll by the user before
    // the control repaints.
    if (fitting_ || window->parent == nullptr) return;
    SendMessage(window->parent, dx != 0 ? WM_HSCROLL : WM_VSCROLL, 0,
                reinterpret_cast<LParam>(window));
}

bool DisplayWidget::viewportEvent(QEvent* event) {
    if ((window->style & SS_NOTIFY) != 0 && SendMouse(event)) return true;
    return QAbstractScrollArea::viewportEvent(event);
}

// Mouse input on the viewport as messages for the control, in its client coordinates.
// WM_CONTEXTMENU follows the release of the right button, as the platform sends it.
bool DisplayWidget::SendMouse(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const bool press = event->type() != QEvent::MouseButtonRelease;
            std::uint32_t message = 0;
            if (mouse->button() == Qt::LeftButton) message = press ? WM_LBUTTONDOWN : WM_LBUTTONUP;
            if (mouse->button() == Qt::RightButton) message = press ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            if (message == 0) return true;
            const QPoint p = mouse->position().toPoint();
            SendMessage(window, message, ButtonsOf(mouse->buttons()), PointParam(p));
            if (message == WM_RBUTTONUP && ToWindow(window) != nullptr &&
                viewport()->rect().contains(p)) {
                SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WParam>(window),
                            PointParam(mouse->globalPosition().toPoint()));
            }
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            SendMessage(window, WM_MOUSEMOVE, ButtonsOf(mouse->buttons()),
                        PointParam(mouse->position().toPoint()));
            return true;
        }
        case QEvent::ContextMenu: {
            // The mouse's menu request came with the right button's release; the keyboard's
            // carries no point (-1, -1).
            auto* menu = static_cast<QContextMenuEvent*>(event);
            if (menu->reason() == QContextMenuEvent::Keyboard) {
                SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WParam>(window),
                            MakeLParam(-1, -1));
            }
            return true;
        }
        default:
            return false;
    }
}

DisplayWidget* DisplayOf(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr || window->isDialog || window->kind != ControlKind::Display) {
        return nullptr;
    }
    // Every display control's widget is a DisplayWidget; surfaces ask this at every drawing
    // call, so no run-time type check.
    return static_cast<DisplayWidget*>(window->widget.data());
}
