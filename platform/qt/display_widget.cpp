// The display control: a scroll area whose viewport shows the control's canvas and, for
// controls that take mouse input (SS_NOTIFY), turns the mouse into messages for the control.

// The layer's headers first: the platform header behind QGuiApplication declares a global that
// the layer's names would otherwise shadow.
#include "platform/qt/qt_painting.h"
#include "platform/qt/qt_surface.h"
#include "platform/qt/qt_window.h"
#include "platform/surface.h"
#include "platform/window.h"

#include <QBackingStore>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cmath>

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

// A backing store image the canvas's pixels can be copied into as they are: one image pixel a
// canvas pixel, and a format that reads the canvas's opaque 32-bit pixels unchanged.
bool TakesCanvasPixels(const QPaintDevice* device) {
    if (device == nullptr || device->devType() != QInternal::Image) return false;
    const auto* image = static_cast<const QImage*>(device);
    const QImage::Format format = image->format();
    return image->devicePixelRatio() == 1.0 &&
           (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
            format == QImage::Format_ARGB32_Premultiplied);
}

// Platforms whose backing store is a plain image in memory that the window system reads at the
// flush; elsewhere Qt's own repaint keeps whatever the platform needs.
bool BackingStoreIsImage() {
    static const bool plain = [] {
        const QString name = QGuiApplication::platformName();
        return name == QLatin1String("offscreen") || name == QLatin1String("xcb");
    }();
    return plain;
}

// Whether beginPaint leaves the pixels of the window's image as they were. It clears them for a
// window with an alpha channel; an opaque X11 window's image has one too, only to be painted
// faster, and is left alone.
bool PaintKeepsPixels(const QImage& image, const QWindow& window) {
    if (image.format() == QImage::Format_RGB32) return true;
    static const bool xcb = QGuiApplication::platformName() == QLatin1String("xcb");
    return xcb && !window.format().hasAlpha();
}

// Whether a visible widget stacked above this one in its parent overlaps the area (parent
// coordinates), so that writing there would paint over it.
bool CoveredBySibling(const QWidget* widget, const QRect& area) {
    bool above = false;
    for (const QObject* object : widget->parentWidget()->children()) {
        if (object == widget) {
            above = true;
        } else if (above && object->isWidgetType()) {
            const auto* sibling = static_cast<const QWidget*>(object);
            if (!sibling->isWindow() && sibling->isVisible() &&
                sibling->geometry().intersects(area))
                return true;
        }
    }
    return false;
}

// The rectangle around the parts; empty when every part is.
QRect BoundsOf(std::span<const CellRect> parts) {
    QRect bounds;
    for (const CellRect& p : parts)
        if (!p.Empty()) bounds |= QRect(p.left, p.top, p.right - p.left, p.bottom - p.top);
    return bounds;
}

// The rectangle widened to whole tiles of kTile pixels a side.
QRect TilesAround(const QRect& r) {
    constexpr int kTile = 32;
    if (r.isEmpty()) return {};
    const auto down = [](int v) {
        return v >= 0 ? v / kTile * kTile : -((-v + kTile - 1) / kTile) * kTile;
    };
    const int left = down(r.left());
    const int top = down(r.top());
    const int right = down(r.left() + r.width() - 1) + kTile;
    const int bottom = down(r.top() + r.height() - 1) + kTile;
    return {left, top, right - left, bottom - top};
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
    // A picture to assistive technology, named by what it shows.
    SetAccessibleRole(this, QAccessible::Graphic);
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
            const QImage& old = canvas_.image;
            CopyPixels(reinterpret_cast<const std::uint32_t*>(old.constBits()),
                       old.bytesPerLine() / 4, reinterpret_cast<std::uint32_t*>(next.bits()),
                       next.bytesPerLine() / 4, std::min(next.width(), old.width()),
                       std::min(next.height(), old.height()), kSpareByte, AfterBands::Sleep);
        }
        canvas_.image = std::move(next);
        canvas_.sharedPixels = nullptr;
        canvas_.device = QImage();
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

void DisplayWidget::ShowCanvas() {
    // Inside a paint the backing store is Qt's: the repaint comes right after it instead.
    if (InsidePaint() || !ShowInBackingStore(canvas_.image.rect(), {}))
        RepaintNowOrAfter(viewport());
}

void DisplayWidget::ShowCanvas(const QRect& part) {
    ShowCanvasParts(part, {});
}

void DisplayWidget::ShowCanvas(std::span<const CellRect> parts) {
    const QRect bounds = BoundsOf(parts);
    if (!bounds.isEmpty()) ShowCanvasParts(bounds, parts);
}

void DisplayWidget::ShowCanvasParts(const QRect& part, std::span<const CellRect> parts) {
    if (!InsidePaint() && ShowInBackingStore(part, parts)) return;
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect shown = part.translated(-scroll) & viewport()->rect();
    if (shown.isEmpty()) return;
    if (parts.size() < 2) {
        RepaintNowOrAfter(viewport(), shown);
        return;
    }
    // Qt paints the parts alone, not the rectangle around them: on a screen of more device
    // pixels each painted pixel is a copy of several.
    QRegion region;
    for (const CellRect& p : parts)
        if (!p.Empty())
            region += QRect(p.left, p.top, p.right - p.left, p.bottom - p.top).translated(-scroll);
    RepaintNowOrAfter(viewport(), region & viewport()->rect());
}

bool DisplayWidget::FindWindowPlace(WindowPlace& place) {
    // First, since fitting may show or hide a scroll bar, which moves the viewport.
    FitCanvas();
    QWidget* view = viewport();
    if (!BackingStoreIsImage() || !view->isVisible() || !view->updatesEnabled()) return false;
    QWidget* top = view->window();
    place.shown = top->windowHandle();
    place.store = top->backingStore();
    // A window resized since its last paint gets a new backing store at the next one.
    if (place.store == nullptr || place.shown == nullptr || !place.shown->isExposed() ||
        place.store->size() != top->size())
        return false;
    for (const QObject* child : view->children())
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible()) return false;
    // The viewport's visible part in the window, clipped by every parent on the way up.
    place.area = view->rect();
    place.at = QPoint(0, 0);
    for (QWidget* widget = view; widget != top; widget = widget->parentWidget()) {
        if (widget->internalWinId() != 0) return false;  // a native child flushes on its own
        place.area.translate(widget->pos());
        place.at += widget->pos();
        if (CoveredBySibling(widget, place.area)) return false;
        place.area &= widget->parentWidget()->rect();
    }
    return true;
}

const QRegion& DisplayWidget::FlushRegion(const QRect& part) {
    if (part != shownRect_) {
        shownRect_ = part;
        shownRegion_ = QRegion(part);
    }
    return shownRegion_;
}

// The canvas written straight into the window's backing store and that area handed to the
// window system, without a paint event: a repaint would also paint whatever else waits for
// painting in the window. False, with nothing shown, where this cannot be done exactly as a
// repaint would. Given parts, only they are copied, and part is the rectangle around them.
bool DisplayWidget::ShowInBackingStore(const QRect& part, std::span<const CellRect> parts) {
    WindowPlace place;
    if (writing_ || !FindWindowPlace(place)) return false;
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    if (!QRect(place.at - scroll, canvas_.image.size()).contains(place.area)) return false;
    const QRect area = place.area & TilesAround(part.translated(place.at - scroll));
    if (area.isEmpty()) return true;
    const QRegion& region = FlushRegion(area);
    place.store->beginPaint(region);
    QPaintDevice* device = place.store->paintDevice();
    const bool fits =
        TakesCanvasPixels(device) && static_cast<const QImage*>(device)->rect().contains(area);
    if (fits && parts.empty()) {
        CopyCanvasTo(*static_cast<QImage*>(device), place.at, area.translated(-place.at),
                     AfterBands::Sleep);
    } else if (fits) {
        // The rest of the area already holds the canvas's pixels, from the frames before.
        auto& image = *static_cast<QImage*>(device);
        const QImage& canvas = canvas_.image;
        CopyPixelParts(reinterpret_cast<const std::uint32_t*>(canvas.constBits()),
                       canvas.bytesPerLine() / 4,
                       reinterpret_cast<std::uint32_t*>(image.bits()) +
                           std::ptrdiff_t{area.top()} * (image.bytesPerLine() / 4) + area.left(),
                       image.bytesPerLine() / 4, area.translated(scroll - place.at), parts,
                       kSpareByte, AfterBands::Sleep);
    }
    place.store->endPaint();
    if (fits) place.store->flush(region, place.shown);
    return fits;
}

WindowPixels DisplayWidget::BeginWriteInWindow() {
    WindowPlace place;
    if (writing_ || InsidePaint() || !FindWindowPlace(place)) return {};
    // The whole canvas in view, unscrolled: the image then holds it pixel for pixel.
    if (horizontalScrollBar()->value() != 0 || verticalScrollBar()->value() != 0 ||
        place.area != QRect(place.at, canvas_.image.size()))
        return {};
    if (place.area != writeRect_) {
        writeRect_ = place.area;
        writeRegion_ = QRegion(place.area);
    }
    place.store->beginPaint(writeRegion_);
    QPaintDevice* device = place.store->paintDevice();
    // The pixels the frame leaves alone must go on showing the canvas.
    if (!TakesCanvasPixels(device) ||
        !PaintKeepsPixels(*static_cast<const QImage*>(device), *place.shown) ||
        !static_cast<const QImage*>(device)->rect().contains(place.area)) {
        place.store->endPaint();
        return {};
    }
    auto& image = *static_cast<QImage*>(device);
    const std::ptrdiff_t stride = image.bytesPerLine() / 4;
    writing_ = place;
    return {reinterpret_cast<std::uint32_t*>(image.bits()) + place.at.y() * stride + place.at.x(),
            stride};
}

void DisplayWidget::EndWriteInWindow(std::span<const CellRect> parts) {
    if (!writing_) return;
    const WindowPlace place = *writing_;
    writing_.reset();
    place.store->endPaint();
    const QRect area = place.area & TilesAround(BoundsOf(parts).translated(place.at));
    if (!area.isEmpty()) place.store->flush(FlushRegion(area), place.shown);
}

void DisplayWidget::CopyCanvasTo(QImage& target, QPoint origin, const QRect& rect,
                                 AfterBands after) {
    const QPoint scroll(horizontalScrollBar()->value(), verticalScrollBar()->value());
    const QRect r = rect & QRect(-scroll, canvas_.image.size());
    if (r.isEmpty()) return;
    const QImage& canvas = canvas_.image;
    const auto* from = reinterpret_cast<const std::uint32_t*>(canvas.constBits()) +
                       std::ptrdiff_t{r.y() + scroll.y()} * (canvas.bytesPerLine() / 4) +
                       (r.x() + scroll.x());
    auto* to = reinterpret_cast<std::uint32_t*>(target.bits()) +
               std::ptrdiff_t{origin.y() + r.y()} * (target.bytesPerLine() / 4) +
               (origin.x() + r.x());
    CopyPixels(from, canvas.bytesPerLine() / 4, to, target.bytesPerLine() / 4, r.width(),
               r.height(), kSpareByte, after);
}

QRect DisplayWidget::View() {
    const QSize canvas = CurrentCanvas().image.size();
    const QRect shown(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()),
                      ClientSize());
    return shown.intersected(QRect(QPoint(0, 0), canvas));
}

bool DisplayWidget::event(QEvent* event) {
    // On a screen of another device pixel ratio the owner may draw its device image anew.
    if (event->type() == QEvent::ScreenChangeInternal && window->parent != nullptr &&
        devicePixelRatioF() != shownRatio_) {
        shownRatio_ = devicePixelRatioF();
        PostMessage(window->parent, WM_DPICHANGED, 0, reinterpret_cast<LParam>(window));
    }
    // Without SS_NOTIFY the viewport lets the mouse through to the dialog, and the wheel lands
    // here instead: it still scrolls a canvas larger than the control.
    if (event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void DisplayWidget::paintEvent(QPaintEvent* event) {
    FitCanvas();
    QPainter painter(viewport());
    const QPoint origin(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    // Painting into the window's backing store, the canvas is copied there over the worker
    // threads; into anything else (a grab, a transformed device) Qt draws it.
    QWidget* top = viewport()->window();
    QBackingStore* store = top->backingStore();
    QPaintDevice* device =
        painter.paintEngine() != nullptr ? painter.paintEngine()->paintDevice() : nullptr;
    const QPoint at = viewport()->mapTo(top, QPoint(0, 0));
    if (!canvas_.device.isNull()) {
        // Device pixels for device pixels where the ratios agree; after a move to a screen of
        // another ratio Qt scales the image until its owner draws one for the new screen.
        // Only the parts to paint, each widened to whole device pixels: Qt would otherwise take
        // the whole image through its drawing for every tick's tiles.
        const QImage& image = canvas_.device;
        const double r = image.devicePixelRatio();
        const QRegion& region = event->region();
        for (auto part = region.begin(); part != region.end(); ++part) {
            const QRect canvasPart = part->translated(-origin);
            const int left = static_cast<int>(std::floor(canvasPart.left() * r));
            const int upper = static_cast<int>(std::floor(canvasPart.top() * r));
            const int right =
                static_cast<int>(std::ceil((canvasPart.left() + canvasPart.width()) * r));
            const int bottom =
                static_cast<int>(std::ceil((canvasPart.top() + canvasPart.height()) * r));
            const QRect source = QRect(left, upper, right - left, bottom - upper) & image.rect();
            if (source.isEmpty()) continue;
            const QRectF target(QPointF(origin) + QPointF(source.left() / r, source.top() / r),
                                QSizeF(source.width() / r, source.height() / r));
            painter.drawImage(target, image, QRectF(source));
        }
    } else if (!canvas_.image.isNull() && store != nullptr && device == store->paintDevice() &&
               TakesCanvasPixels(device) &&
               painter.deviceTransform() == QTransform::fromTranslate(at.x(), at.y())) {
        const QRegion& region = event->region();
        for (auto r = region.begin(); r != region.end(); ++r)
            CopyCanvasTo(*static_cast<QImage*>(device), at, *r & viewport()->rect(),
                         r + 1 == region.end() ? AfterBands::Sleep : AfterBands::Watch);
    } else if (canvas_.Shared()) {
        // Qt may take a shared canvas's spare byte for alpha: it draws an opaque copy of the part
        // to paint.
        const QRect part = event->region().boundingRect().translated(-origin);
        const QImage opaque = OpaqueCopy(canvas_.image, part);
        if (!opaque.isNull())
            painter.drawImage(origin + (part & canvas_.image.rect()).topLeft(), opaque);
    } else if (!canvas_.image.isNull()) {
        painter.drawImage(origin, canvas_.image);
    }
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
            if (!press) RequestMenuOnRelease(window, *mouse, viewport()->rect());
            return true;
        }
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            SendMessage(window, WM_MOUSEMOVE, ButtonsOf(mouse->buttons()),
                        PointParam(mouse->position().toPoint()));
            return true;
        }
        case QEvent::ContextMenu:
            // The menu keys ask for the dialog's menu themselves; a right click asks on release.
            return true;
        default:
            return false;
    }
}
