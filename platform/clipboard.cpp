// The clipboard through Qt, which offers a picture in every image type the desktop asks for.
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <cstdint>

void EmptyClipboard() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
}

bool SetClipboardPicture(const PixelSnapshot& snapshot, double devicePixelRatio) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const int width = snapshot.Width();
    const int height = snapshot.Height();
    if (clipboard == nullptr || width <= 0 || height <= 0 ||
        snapshot.PixelCount() < static_cast<std::size_t>(width) * height) {
        return false;
    }
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return false;
    const std::uint32_t* source = snapshot.Pixels();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        // Whatever the spare byte holds, the picture is opaque.
        for (int x = 0; x < width; ++x) row[x] = *source++ | 0xFF000000u;
    }
    if (devicePixelRatio > 0) image.setDevicePixelRatio(devicePixelRatio);
    clipboard->setImage(image);
    return true;
}
