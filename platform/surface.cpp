// Surfaces realised with Qt: the one current surface (a display control or a memory bitmap),
// memory bitmaps, canvas sizes, and the pixel exchange with snapshots.
#include "platform/surface.h"

#include <QScrollBar>
#include <algorithm>
#include <optional>

#include "platform/qt/qt_surface.h"

namespace {

// Keeps one process-wide drawing target, a display control or a memory bitmap, and routes canvas
// calls to it. Attaching chooses the target and clears the clip; later calls resolve it afresh
// through CurrentCanvas, where a bitmap wins over a display and a target without pixels counts as
// none. Pixels are exchanged with snapshots either by copying (GetBits, SetBits) or by sharing,
// where ShareBits lays a display's canvas over the snapshot's own memory until UnshareBits or a
// new image ends it. Changes reach the screen through Redraw, or through CanvasChanged when the
// display was attached unbuffered.
struct CurrentSurface {
    WindowHandle display = nullptr;  // looked up at each use, so a destroyed control is no target
    Bitmap* bitmap = nullptr;
    bool buffered = true;
    // In canvas coordinates. No value means the whole canvas, whereas a set but empty rectangle
    // lets no drawing through.
    std::optional<QRect> clip;
};

CurrentSurface& Current() {
    static CurrentSurface current;
    return current;
}

DisplayWidget* CurrentDisplay() {
    const CurrentSurface& current = Current();
    return current.display != nullptr ? DisplayOf(current.display) : nullptr;
}

}  // namespace

// Asking a display for its canvas first fits it to the control's size, which may replace the
// image, so a pixel pointer taken earlier should not be kept across this call.
Canvas* CurrentCanvas() {
    Canvas* canvas = nullptr;
    if (Current().bitmap != nullptr) {
        canvas = &Current().bitmap->canvas;
    } else if (DisplayWidget* display = CurrentDisplay()) {
        canvas = &display->CurrentCanvas();
    }
    return canvas != nullptr && !canvas->image.isNull() ? canvas : nullptr;
}

DisplayWidget* CurrentDisplayWidget() {
    return Current().bitmap == nullptr ? CurrentDisplay() : nullptr;
}

QRect DrawingArea(const Canvas& canvas) {
    const int w = canvas.image.width();
    const int h = canvas.image.height();
    const std::optional<QRect>& clip = Current().clip;
    if (!clip) return {0, 0, w, h};
    // Plain sums rather than QRect's intersection: drawing calls ask this thousands of times a
    // frame.
    const int left = std::max(clip->left(), 0);
    const int top = std::max(clip->top(), 0);
    // QRect::right() is left + width - 1, so the exclusive edge is summed here. On a canvas 100
    // wide, a clip at left -10 with width 50 gives left 0 and right 40.
    const int right = std::min(clip->left() + clip->width(), w);
    const int bottom = std::min(clip->top() + clip->height(), h);
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

void CanvasChanged() {
    if (Current().buffered) return;
    // update() queues a paint instead of painting at once, so a run of drawing calls is shown by
    // one paint from the event loop.
    if (DisplayWidget* display = CurrentDisplay()) display->viewport()->update();
}

// The caller owns the new bitmap and frees it with DeleteBitmap.
BitmapHandle BitmapFromImage(QImage image) {
    auto* bitmap = new Bitmap;
    if (image.format() != QImage::Format_RGB32) {
        image.convertTo(QImage::Format_RGB32);
    }
    bitmap->canvas.image = std::move(image);
    return bitmap;
}

void AttachSurface(WindowHandle owner, int controlId, bool buffered) {
    CurrentSurface& current = Current();
    current.bitmap = nullptr;
    const WindowHandle control = GetDlgItem(owner, controlId);
    // An id that names no live display control leaves no current surface, and the drawing calls
    // that follow then find no canvas.
    current.display = DisplayOf(control) != nullptr ? control : nullptr;
    current.buffered = buffered;
    current.clip.reset();
}

void AttachSurface(BitmapHandle bitmap) {
    CurrentSurface& current = Current();
    current.display = nullptr;
    current.bitmap = bitmap;
    // A bitmap has no widget to refresh; with this set, CanvasChanged returns at once.
    current.buffered = true;
    current.clip.reset();
}

BitmapHandle NewBitmap(int width, int height) {
    // Black, as a fresh bitmap of the screen reads; too large a size gives an empty canvas.
    auto* bitmap = new Bitmap;
    // The handle is not null even when the image is, so it still has to be deleted.
    bitmap->canvas.image = NewCanvasImage(width, height, 0x00000000);
    return bitmap;
}

void DeleteBitmap(BitmapHandle bitmap) {
    if (bitmap == nullptr) return;
    // Detached before it is freed, so later calls find no surface instead of released memory.
    if (Current().bitmap == bitmap) Current().bitmap = nullptr;
    delete bitmap;
}

CanvasSize GetCanvasSize() {
    const Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr) return {};
    return {canvas->image.width(), canvas->image.height()};
}

void SetClientSize(int width, int height) {
    if (Current().bitmap != nullptr) return;
    if (DisplayWidget* display = CurrentDisplay()) {
        display->SetClientSize(width, height);
        CanvasChanged();
    }
}

void SetCanvasSize(int width, int height) {
    if (Current().bitmap != nullptr) return;
    if (DisplayWidget* display = CurrentDisplay()) display->SetCanvasSize(width, height);
}

Rect GetCanvasView() {
    QRect view;
    if (Current().bitmap != nullptr) {
        view = Current().bitmap->canvas.image.rect();
    } else if (DisplayWidget* display = CurrentDisplay()) {
        view = display->View();
    }
    if (view.isEmpty()) return {};
    // QRect's right and bottom are inclusive while Rect's are exclusive: a view at left 10 with
    // width 50 ends at 60.
    return {view.left(), view.top(), view.left() + view.width(), view.top() + view.height()};
}

void SetDrawingClip(const Rect& clip) {
    // Rect's right and bottom lie one past the last pixel, hence the - 1: left 10 and right 30
    // cover columns 10 to 29. A new clip replaces the former one and is not intersected with it.
    Current().clip = QRect(QPoint(clip.left, clip.top), QPoint(clip.right - 1, clip.bottom - 1));
}

PixelSnapshot GetBits() {
    const Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr) return {};
    const QImage& image = canvas->image;
    const int w = image.width();
    const int h = image.height();
    PixelSnapshot snapshot = PixelSnapshot::Make(w, h);
    std::uint32_t* out = snapshot.Pixels();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        // The spare byte is cleared on the way out and set again by SetBits, so snapshots taken
        // here hold zero there. Snapshot rows follow each other without padding, so out simply
        // runs on.
        for (int x = 0; x < w; ++x) *out++ = row[x] & ~kSpareByte;
    }
    return snapshot;
}

void SetBits(const PixelSnapshot& snapshot) {
    SetBits(snapshot, {0, 0, snapshot.Width(), snapshot.Height()});
}

namespace {

// The part of the current canvas that both it and the snapshot have pixels for; empty when
// there is no canvas.
QRect SharedArea(const PixelSnapshot& snapshot) {
    const Canvas* canvas = CurrentCanvas();
    const int w = snapshot.Width();
    const int h = snapshot.Height();
    // Also keeps the division by w below from dividing by zero. A header of 10 x 10 with 75 pixels
    // held gives 75 / 10 = 7 whole rows.
    if (canvas == nullptr || w <= 0 || h <= 0) return {};
    // A block shorter than its header says gives only the rows it holds.
    const auto rowsHeld = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(h), snapshot.PixelCount() / w));
    return {0, 0, std::min(w, canvas->image.width()), std::min(rowsHeld, canvas->image.height())};
}

// Whether the canvas lies over the snapshot's pixels, so that they are its pixels already.
bool HoldsSnapshot(const Canvas& canvas, const PixelSnapshot& snapshot) {
    // The size is compared too, since the same memory read with another width would be a different
    // picture.
    return canvas.Shared() && canvas.sharedPixels == snapshot.Pixels() &&
           canvas.image.width() == snapshot.Width() && canvas.image.height() == snapshot.Height();
}

}  // namespace

void SetBits(const PixelSnapshot& snapshot, const Rect& area) {
    const QRect shared = SharedArea(snapshot);
    if (shared.isEmpty()) return;
    // The pixels are already in place, and copying them onto themselves would set the spare bytes
    // inside the snapshot.
    if (HoldsSnapshot(*CurrentCanvas(), snapshot)) {
        CanvasChanged();
        return;
    }
    const int w = snapshot.Width();
    QImage& image = CurrentCanvas()->image;
    const int left = std::max(area.left, 0);
    const int top = std::max(area.top, 0);
    // The shared area starts at 0,0, so its width and height serve as the exclusive right and
    // bottom limits.
    const int right = std::min(area.right, shared.width());
    const int bottom = std::min(area.bottom, shared.height());
    if (right <= left || bottom <= top) return;
    // Strides count pixels of four bytes. In a snapshot 100 wide, an area at left 3, top 2 starts
    // at pixel 2 * 100 + 3 = 203.
    const std::ptrdiff_t canvasStride = image.bytesPerLine() / 4;
    // A redraw of the display usually follows, with more work for the same threads.
    CopyPixels(snapshot.Pixels() + std::ptrdiff_t{top} * w + left, w,
               reinterpret_cast<std::uint32_t*>(image.bits()) + top * canvasStride + left,
               canvasStride, right - left, bottom - top, kSpareByte, AfterBands::Watch);
    CanvasChanged();
}

void SetBits(const PixelSnapshot& snapshot, std::span<const CellRect> parts) {
    const QRect clip = SharedArea(snapshot);
    if (clip.isEmpty()) return;
    if (HoldsSnapshot(*CurrentCanvas(), snapshot)) {
        CanvasChanged();
        return;
    }
    QImage& image = CurrentCanvas()->image;
    CopyPixelParts(snapshot.Pixels(), snapshot.Width(),
                   reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4, clip,
                   parts, kSpareByte, AfterBands::Watch);
    CanvasChanged();
}

void ShareBits(PixelSnapshot& snapshot) {
    DisplayWidget* display = Current().bitmap == nullptr ? CurrentDisplay() : nullptr;
    Canvas* canvas = display != nullptr ? CurrentCanvas() : nullptr;
    const int w = snapshot.Width();
    const int h = snapshot.Height();
    // The image will read w * h pixels straight from the snapshot, so the sizes must match and all
    // rows must be present. Otherwise the canvas silently keeps its own pixels.
    if (canvas == nullptr || canvas->image.size() != QSize(w, h) ||
        snapshot.PixelCount() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h))
        return;
    if (HoldsSnapshot(*canvas, snapshot)) return;
    // This constructor neither copies nor owns the buffer: the snapshot's pixels must outlive the
    // sharing, and drawing on the canvas writes into them.
    canvas->image = QImage(reinterpret_cast<uchar*>(snapshot.Pixels()), w, h,
                           static_cast<qsizetype>(w) * 4, QImage::Format_RGB32);
    canvas->sharedPixels = snapshot.Pixels();
    CanvasChanged();
}

void UnshareBits() {
    Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr || canvas->sharedPixels == nullptr) return;
    // If the image was replaced since ShareBits, it no longer lies over the snapshot, and just the
    // stale pointer needs dropping.
    if (canvas->Shared()) canvas->image = OpaqueCopy(canvas->image);
    canvas->sharedPixels = nullptr;
}

WindowPixels BeginWindowWrite(const PixelSnapshot& snapshot) {
    DisplayWidget* display = Current().bitmap == nullptr ? CurrentDisplay() : nullptr;
    const Canvas* canvas = display != nullptr ? CurrentCanvas() : nullptr;
    if (canvas == nullptr || !HoldsSnapshot(*canvas, snapshot)) return {};
    return display->BeginWriteInWindow();
}

void EndWindowWrite(std::span<const CellRect> parts) {
    if (Current().bitmap != nullptr) return;
    // The display is looked up again here, so the one BeginWindowWrite opened must still be the
    // current surface.
    if (DisplayWidget* display = CurrentDisplay()) display->EndWriteInWindow(parts);
}

QImage OpaqueCopy(const QImage& image, QRect rect) {
    // A null rect stands for the whole image. One that lies wholly outside leaves an empty size,
    // and the null image is returned below.
    rect = rect.isNull() ? image.rect() : rect & image.rect();
    QImage copy(rect.size(), QImage::Format_RGB32);
    if (copy.isNull()) return copy;
    const std::ptrdiff_t stride = image.bytesPerLine() / 4;
    CopyPixels(reinterpret_cast<const std::uint32_t*>(image.constBits()) + rect.top() * stride +
                   rect.left(),
               stride, reinterpret_cast<std::uint32_t*>(copy.bits()), copy.bytesPerLine() / 4,
               rect.width(), rect.height(), kSpareByte, AfterBands::Sleep);
    return copy;
}

void StretchFrom(BitmapHandle bitmap) {
    Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr || bitmap == nullptr || bitmap->canvas.image.isNull()) return;
    const QImage& source = bitmap->canvas.image;
    const QSize size = canvas->image.size();
    // Qt's smooth scaling averages the source area of each pixel when shrinking.
    QImage scaled = source.size() == size
                        ? source.copy()
                        : source.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) return;
    if (scaled.format() != QImage::Format_RGB32) scaled.convertTo(QImage::Format_RGB32);
    canvas->image = std::move(scaled);
    canvas->sharedPixels = nullptr;
    canvas->device = QImage();
    CanvasChanged();
}

void StretchFrom(BitmapHandle bitmap, const Rect& into) {
    Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr || bitmap == nullptr || bitmap->canvas.image.isNull()) return;
    const QRect target = QRect(into.left, into.top, into.Width(), into.Height()) &
                         QRect(QPoint(0, 0), canvas->image.size());
    if (target.isEmpty()) return;
    // Drawn into the canvas's own pixels, so a canvas shared with a snapshot stays shared.
    const QImage scaled =
        bitmap->canvas.image.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGB32);
    if (scaled.isNull()) return;
    for (int y = 0; y < target.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(scaled.constScanLine(y));
        auto* to =
            reinterpret_cast<QRgb*>(canvas->image.scanLine(target.top() + y)) + target.left();
        std::copy(from, from + target.width(), to);
    }
    CanvasChanged();
}

void Redraw() {
    if (Current().bitmap != nullptr) return;
    // Shows the canvas whether or not the surface is buffered; for a buffered display this is how
    // drawing becomes visible.
    if (DisplayWidget* display = CurrentDisplay()) display->ShowCanvas();
}

void Redraw(const Rect& area) {
    if (Current().bitmap != nullptr) return;
    if (DisplayWidget* display = CurrentDisplay())
        display->ShowCanvas(QRect(area.left, area.top, area.Width(), area.Height()));
}

void Redraw(std::span<const CellRect> parts) {
    if (Current().bitmap != nullptr || parts.empty()) return;
    if (DisplayWidget* display = CurrentDisplay()) display->ShowCanvas(parts);
}

CanvasPoint GetDrawingPosition() {
    const Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr) return {};
    // The position is stored with the canvas, so it survives attaching another surface and coming
    // back.
    return {canvas->positionX, canvas->positionY};
}
