// PNG files written through Qt's image writer into a file that takes the old one's place only
// once complete.
#include "platform/picture_saving.h"

#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <cstdint>

#include "platform/qt/qt_surface.h"

QImage OpaqueImage(const PixelSnapshot& snapshot) {
    const int width = snapshot.Width();
    const int height = snapshot.Height();
    if (width <= 0 || height <= 0 ||
        snapshot.PixelCount() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) return {};
    const std::uint32_t* source = snapshot.Pixels();
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        // Whatever the spare byte holds, the picture is opaque.
        for (int x = 0; x < width; ++x) row[x] = *source++ | 0xFF000000u;
    }
    return image;
}

bool SavePngPicture(const PixelSnapshot& snapshot, const std::string& path, std::string& problem) {
    const QImage image = OpaqueImage(snapshot);
    if (image.isNull()) {
        problem = "nothing to save";
        return false;
    }
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        problem = file.errorString().toStdString();
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        problem = writer.errorString().toStdString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        problem = file.errorString().toStdString();
        return false;
    }
    return true;
}
