// Picture decoding with Qt's image readers: the size is read and checked before anything is
// decoded, so a file claiming a huge picture costs nothing.
#include "platform/picture_files.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "platform/qt_surface.h"

namespace {

// The same bound as Qt's default allocation limit of 256 MB at 4 bytes a pixel.
constexpr qint64 kMaxPicturePixels = qint64{64} * 1024 * 1024;

// Decodes the file; with `onlyFormat` set, nothing but that format is read.
BitmapHandle DecodePicture(const std::string& path, const QByteArray& onlyFormat) {
    const QString name = QString::fromUtf8(path);
    if (name.isEmpty() || !QFileInfo(name).isFile()) return nullptr;
    QImageReader reader(name);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);  // pixels as stored, whatever a JPEG's orientation says
    if (!reader.canRead()) return nullptr;
    if (!onlyFormat.isEmpty() && reader.format() != onlyFormat) return nullptr;
    const QSize size = reader.size();
    if (size.isValid() &&
        (size.isEmpty() || qint64{size.width()} * size.height() > kMaxPicturePixels)) {
        return nullptr;
    }
    const QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0 ||
        qint64{picture.width()} * picture.height() > kMaxPicturePixels) {
        return nullptr;
    }
    QImage canvas = NewCanvasImage(picture.width(), picture.height(), 0x00000000);
    if (canvas.isNull()) return nullptr;
    if (picture.hasAlphaChannel()) {
        QPainter painter(&canvas);
        painter.drawImage(0, 0, picture);
    } else {
        canvas = picture.convertToFormat(QImage::Format_RGB32);
        if (canvas.isNull()) return nullptr;
    }
    return BitmapFromImage(std::move(canvas));
}

}  // namespace

BitmapHandle LoadPictureFile(const std::string& path) {
    return DecodePicture(path, {});
}

BitmapHandle LoadBitmapFile(const std::string& fileName) {
    return DecodePicture(fileName, "bmp");
}

bool SavePictureFile(BitmapHandle bitmap, const std::string& path) {
    if (bitmap == nullptr || bitmap->canvas.image.isNull()) return false;
    QImageWriter writer(QString::fromUtf8(path));
    if (writer.format() == "jpg" || writer.format() == "jpeg") writer.setQuality(95);
    return writer.write(bitmap->canvas.image);
}
