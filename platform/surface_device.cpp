// The device images of display controls: the picture at a screen's own pixels, shown in place of
// the canvas, and the smoothly scaled bitmaps it is made from.
#include <QImage>
#include <algorithm>
#include <vector>

#include "engine/device_render.h"
#include "platform/qt/qt_surface.h"
#include "platform/surface.h"

namespace {

// Where the display's device image stands: its canvas's size times the screen's ratio.
QSize DeviceSizeOf(const QImage& canvas, double ratio) {
    return {DeviceLength(canvas.width(), ratio), DeviceLength(canvas.height(), ratio)};
}

}  // namespace

double GetDevicePixelRatio() {
    DisplayWidget* display = CurrentDisplayWidget();
    return display != nullptr ? display->viewport()->devicePixelRatioF() : 1.0;
}

void SetDeviceBits(const PixelSnapshot& snapshot, std::span<const CellRect> parts) {
    DisplayWidget* display = CurrentDisplayWidget();
    Canvas* canvas = display != nullptr ? CurrentCanvas() : nullptr;
    if (canvas == nullptr) return;
    const double ratio = display->viewport()->devicePixelRatioF();
    const QSize size(snapshot.Width(), snapshot.Height());
    if (size != DeviceSizeOf(canvas->image, ratio) || size.isEmpty() ||
        snapshot.PixelCount() < static_cast<std::size_t>(size.width()) * size.height()) {
        canvas->device = QImage();
        return;
    }
    const CellRect whole{0, 0, canvas->image.width(), canvas->image.height()};
    if (canvas->device.size() != size || canvas->device.devicePixelRatio() != ratio) {
        canvas->device = QImage(size, QImage::Format_RGB32);
        if (canvas->device.isNull()) return;
        canvas->device.setDevicePixelRatio(ratio);
        parts = {&whole, 1};
    } else if (parts.empty()) {
        parts = {&whole, 1};
    }
    thread_local std::vector<CellRect> pixels;
    pixels.clear();
    for (const CellRect& part : parts)
        pixels.push_back(DevicePixelsOf(part, canvas->image.width(), canvas->image.height(),
                                        size.width(), size.height()));
    QImage& image = canvas->device;
    CopyPixelParts(snapshot.Pixels(), size.width(), reinterpret_cast<std::uint32_t*>(image.bits()),
                   image.bytesPerLine() / 4, QRect(QPoint(0, 0), size), pixels, kSpareByte,
                   AfterBands::Watch);
}

PixelSnapshot GetDeviceBits() {
    DisplayWidget* display = CurrentDisplayWidget();
    const Canvas* canvas = display != nullptr ? CurrentCanvas() : nullptr;
    if (canvas == nullptr || canvas->device.isNull()) return {};
    const QImage& image = canvas->device;
    PixelSnapshot snapshot = PixelSnapshot::Make(image.width(), image.height());
    std::uint32_t* out = snapshot.Pixels();
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) *out++ = row[x] & ~kSpareByte;
    }
    return snapshot;
}

void DropDeviceBits() {
    if (CurrentDisplayWidget() == nullptr) return;
    if (Canvas* canvas = CurrentCanvas()) canvas->device = QImage();
}

PixelSnapshot ScaledBits(BitmapHandle bitmap, int width, int height) {
    if (bitmap == nullptr || bitmap->canvas.image.isNull() || width <= 0 || height <= 0) return {};
    const QImage& source = bitmap->canvas.image;
    // The same smooth scaling StretchFrom gives the canvas, straight to the device size.
    QImage scaled =
        source.size() == QSize(width, height)
            ? source
            : source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull()) return {};
    if (scaled.format() != QImage::Format_RGB32) scaled.convertTo(QImage::Format_RGB32);
    PixelSnapshot snapshot = PixelSnapshot::Make(width, height);
    std::uint32_t* out = snapshot.Pixels();
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(scaled.constScanLine(y));
        for (int x = 0; x < width; ++x) *out++ = row[x] & ~kSpareByte;
    }
    return snapshot;
}

std::int64_t BitmapKey(BitmapHandle bitmap) {
    return bitmap != nullptr ? bitmap->canvas.image.cacheKey() : 0;
}
