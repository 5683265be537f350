// Picture decoding with Qt's image readers: the size is read and checked before anything is
// decoded, so a file claiming a huge picture costs nothing.
#include "platform/picture_files.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include "platform/qt_surface.h"

namespace {

// The same bound as Qt's default allocation limit of 256 MB at 4 bytes a pixel.
constexpr qint64 kMaxPicturePixels = qint64{64} * 1024 * 1024;

// Files beyond this are no pictures this program shows; they are not read into memory.
constexpr qint64 kMaxFileBytes = qint64{1} << 30;

std::uint32_t Little16(const QByteArray& d, qsizetype at) {
    return static_cast<std::uint8_t>(d[at]) |
           (static_cast<std::uint32_t>(static_cast<std::uint8_t>(d[at + 1])) << 8);
}
std::uint32_t Little32(const QByteArray& d, qsizetype at) {
    return Little16(d, at) | (Little16(d, at + 2) << 16);
}

// The readers fill whatever a cut-off file lacks with a flat colour and report success; a
// file must hold all of its first picture to count as decodable.
bool JpegComplete(const QByteArray& d) {
    // Entropy-coded data never holds a marker, so the end marker follows the last scan.
    const qsizetype lastScan = d.lastIndexOf(QByteArray("\xFF\xDA", 2));
    return lastScan >= 0 && d.indexOf(QByteArray("\xFF\xD9", 2), lastScan) > lastScan;
}

bool GifComplete(const QByteArray& d) {
    if (d.size() < 13) return false;
    qsizetype at = 13;
    const auto skipPalette = [&](std::uint8_t flags) {
        if (flags & 0x80) at += 3 * (qsizetype{2} << (flags & 7));
    };
    const auto skipSubBlocks = [&] {
        while (at < d.size()) {
            const auto n = static_cast<std::uint8_t>(d[at]);
            at += 1 + n;
            if (n == 0) return true;
        }
        return false;
    };
    skipPalette(static_cast<std::uint8_t>(d[10]));
    while (at < d.size()) {
        const auto block = static_cast<std::uint8_t>(d[at]);
        if (block == 0x21) {  // extension: label, then sub-blocks
            at += 2;
            if (!skipSubBlocks()) return false;
        } else if (block == 0x2C) {  // the first image: descriptor, palette, code size, data
            if (at + 10 > d.size()) return false;
            skipPalette(static_cast<std::uint8_t>(d[at + 9]));
            at += 10 + 1;
            return at <= d.size() && skipSubBlocks() && at <= d.size();
        } else {
            return false;
        }
    }
    return false;
}

bool BmpComplete(const QByteArray& d) {
    if (d.size() < 30) return false;
    const std::uint32_t offset = Little32(d, 10);
    const std::uint32_t headerSize = Little32(d, 14);
    if (headerSize < 40 || d.size() < 34) return true;  // old headers: left to the reader
    const std::uint32_t compression = Little32(d, 30);
    if (compression != 0 && compression != 3) return true;  // run-length data has no fixed size
    const auto w = static_cast<std::int32_t>(Little32(d, 18));
    const auto h = static_cast<std::int32_t>(Little32(d, 22));
    const std::uint32_t bits = Little16(d, 28);
    const qint64 rowBytes = (qint64{std::abs(w)} * bits + 31) / 32 * 4;
    return qint64{offset} + rowBytes * std::abs(qint64{h}) <= d.size();
}

bool Complete(const QByteArray& format, const QByteArray& data) {
    if (format == "jpeg" || format == "jpg") return JpegComplete(data);
    if (format == "gif") return GifComplete(data);
    if (format == "bmp") return BmpComplete(data);
    return true;  // PNG and the others report a cut-off file themselves
}

// Decodes the file; with `onlyFormat` set, nothing but that format is read.
BitmapHandle DecodePicture(const std::string& path, const QByteArray& onlyFormat) {
    const QString name = QString::fromUtf8(path);
    if (name.isEmpty() || !QFileInfo(name).isFile()) return nullptr;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) return nullptr;
    QByteArray data = file.readAll();
    file.close();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);  // pixels as stored, whatever a JPEG's orientation says
    if (!reader.canRead()) return nullptr;
    const QByteArray format = reader.format();
    if (!onlyFormat.isEmpty() && format != onlyFormat) return nullptr;
    if (!Complete(format, data)) return nullptr;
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
