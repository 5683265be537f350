// Picture decoding with Qt's image readers: the size is read and checked before anything is
// decoded, and every PNG chunk must lie inside the file, so a file claiming a huge picture or a
// huge chunk costs nothing. While loading, memory holds the file, the decoded picture at four
// bytes a pixel, and little else: the canvas is made from the decoded picture in place.
#include "platform/picture_files.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QVector>

#include <cstdlib>

#include "platform/qt/qt_surface.h"

namespace {

// The largest picture shown: 16384 x 16384, and at most 256 M pixels (1 GiB at four bytes a
// pixel). Photos of today's phones and cameras (48 to 64 M pixels) fit with room to spare;
// anything larger would cost the whole memory of a common desktop before it could be seen.
constexpr qint64 kMaxPictureSide = 16384;
constexpr qint64 kMaxPicturePixels = qint64{256} * 1024 * 1024;
constexpr qint64 kMaxPictureBytes = 4 * kMaxPicturePixels;

// Files beyond this are no pictures this program shows; they are not read into memory.
constexpr qint64 kMaxFileBytes = qint64{1} << 30;

std::uint32_t Big32(const QByteArray& d, qsizetype at) {
    std::uint32_t value = 0;
    for (qsizetype i = 0; i < 4; ++i) value = (value << 8) | static_cast<std::uint8_t>(d[at + i]);
    return value;
}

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
    if (offset > static_cast<std::uint64_t>(d.size())) return false;  // pixels past the end
    const std::uint32_t headerSize = Little32(d, 14);
    if (headerSize < 40 || d.size() < 34) return true;  // old headers: left to the reader
    const std::uint32_t compression = Little32(d, 30);
    if (compression != 0 && compression != 3) return true;  // run-length data has no fixed size
    // Sizes as 64-bit magnitudes: the most negative height has no 32-bit one.
    const std::int64_t w = static_cast<std::int32_t>(Little32(d, 18));
    const std::int64_t h = static_cast<std::int32_t>(Little32(d, 22));
    const std::int64_t bits = Little16(d, 28);
    const std::int64_t rowBytes = ((w < 0 ? -w : w) * bits + 31) / 32 * 4;
    const std::int64_t rows = h < 0 ? -h : h;
    // rows * rowBytes <= room, without forming a product that can pass 2^63.
    const std::int64_t room = d.size() - std::int64_t{offset};
    return rowBytes == 0 || rows <= room / rowBytes;
}

// Every chunk must lie inside the file: the PNG reader allocates what a chunk's length claims
// before it reads the chunk, so a 50-byte file could claim gigabytes. A last chunk cut inside
// its length and type is left to the reader, which reports the file as cut off.
bool PngChunksFit(const QByteArray& d) {
    qint64 at = 8;
    while (at + 8 <= d.size()) {
        const std::uint32_t length = Big32(d, at);
        const qint64 end = at + 12 + qint64{length};
        if (length > 0x7FFFFFFFu || end > d.size()) return false;
        if (d.mid(at + 4, 4) == "IEND") return true;
        at = end;
    }
    return true;
}

bool Complete(const QByteArray& format, const QByteArray& data) {
    if (format == "jpeg" || format == "jpg") return JpegComplete(data);
    if (format == "gif") return GifComplete(data);
    if (format == "bmp") return BmpComplete(data);
    if (format == "png") return PngChunksFit(data);
    return true;  // the others report a cut-off file themselves
}

// Bytes a pixel of the decoder's own format, before it is turned into the canvas format.
qint64 DecodedBytesPerPixel(QImage::Format format) {
    const int depth =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return depth <= 32 ? 4 : (depth + 7) / 8;
}

// Size and format from the header: the picture fits the bounds, and so does what the reader
// allocates for it.
bool FitsTheBounds(const QImageReader& reader) {
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return false;
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels) return false;
    return w * h * DecodedBytesPerPixel(reader.imageFormat()) <= kMaxPictureBytes;
}

// The decoded picture as a canvas: opaque 32-bit pixels, transparent parts over black. Pictures
// the readers give as 32-bit pixels are converted where they lie. Null for a picture that is
// empty or beyond the bounds.
QImage CanvasFrom(QImage picture) {
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0 ||
        picture.width() > kMaxPictureSide || picture.height() > kMaxPictureSide) {
        return {};
    }
    if (picture.hasAlphaChannel()) {
        // Over black, a pixel keeps its colour times its opacity: the premultiplied form.
        picture.convertTo(QImage::Format_ARGB32_Premultiplied);
        if (picture.isNull()) return {};
        for (int y = 0; y < picture.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            for (int x = 0; x < picture.width(); ++x) row[x] |= 0xFF000000u;
        }
    }
    // With every pixel opaque, the premultiplied form reads as the plain one unchanged.
    picture.convertTo(QImage::Format_RGB32);
    return picture;
}

// Gray and palette pictures decode at one byte a pixel; converted the usual way, the canvas
// would add four more.
bool DecodesNarrow(const QImageReader& reader, const QByteArray& format) {
    const QImage::Format narrowFormat = reader.imageFormat();
    return (format == "png" || format == "jpeg") &&
           (narrowFormat == QImage::Format_Grayscale8 || narrowFormat == QImage::Format_Indexed8);
}

// Decodes a narrow picture into the canvas's own block, each row at the start of its canvas
// row, and widens the rows where they lie, from the right. A reader reads its picture once: one
// that decoded into an image of its own gives the canvas the usual way, and a failed read
// gives null.
QImage NarrowIntoCanvas(QImageReader& reader) {
    const QImage::Format narrowFormat = reader.imageFormat();
    const int w = reader.size().width();
    const int h = reader.size().height();
    const qsizetype rowBytes = qsizetype{4} * w;
    auto* block = static_cast<uchar*>(std::malloc(static_cast<std::size_t>(rowBytes) * h));
    if (block == nullptr) return {};
    QVector<QRgb> colours;
    {
        QImage narrow(block, w, h, rowBytes, narrowFormat);
        const bool read = reader.read(&narrow);
        if (read && narrow.constBits() != block) {
            std::free(block);
            return CanvasFrom(std::move(narrow));
        }
        if (!read || narrow.size() != QSize(w, h)) {
            std::free(block);
            return {};
        }
        colours = narrow.colorTable();
    }
    // Over black, a palette colour keeps its colour times its opacity.
    for (QRgb& colour : colours) colour = qPremultiply(colour) | 0xFF000000u;
    for (int y = 0; y < h; ++y) {
        uchar* row = block + y * rowBytes;
        auto* wide = reinterpret_cast<QRgb*>(row);
        // Pixel x lands on bytes 4x to 4x + 3, past every narrow pixel still to be read.
        for (int x = w - 1; x >= 0; --x) {
            const uchar v = row[x];
            if (narrowFormat == QImage::Format_Grayscale8) {
                wide[x] = 0xFF000000u | v * 0x010101u;
            } else {
                wide[x] = v < colours.size() ? colours[v] : 0xFF000000u;
            }
        }
    }
    return QImage(block, w, h, rowBytes, QImage::Format_RGB32, std::free, block);
}

// Decodes the file; with `onlyFormat` set, nothing but that format is read. Says why not in
// `problem`, when given, in words for the user.
BitmapHandle DecodePicture(const std::string& path, const QByteArray& onlyFormat,
                           std::string* problem) {
    const auto fail = [problem](const QString& why) -> BitmapHandle {
        if (problem != nullptr) *problem = why.toStdString();
        return nullptr;
    };
    const QString name = QString::fromUtf8(path);
    if (name.isEmpty() || !QFileInfo(name).isFile()) return fail(QStringLiteral("no such file"));
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
    if (file.size() > kMaxFileBytes) return fail(QStringLiteral("the file is too large"));
    QByteArray data = file.readAll();
    file.close();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);  // pixels as stored, whatever a JPEG's orientation says
    if (!reader.canRead()) return fail(QStringLiteral("not a picture"));
    const QByteArray format = reader.format();
    if (!onlyFormat.isEmpty() && format != onlyFormat)
        return fail(
            QStringLiteral("not a %1 picture").arg(QString::fromLatin1(onlyFormat).toUpper()));
    if (!Complete(format, data)) return fail(QStringLiteral("the picture is cut off"));
    if (!FitsTheBounds(reader)) return fail(QStringLiteral("the picture is empty or too large"));
    // The readers' own bound (128 MB by default) would refuse the photos of today's cameras.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxPictureBytes >> 20));
    QImage canvas =
        DecodesNarrow(reader, format) ? NarrowIntoCanvas(reader) : CanvasFrom(reader.read());
    if (canvas.isNull()) return fail(QStringLiteral("the picture is damaged"));
    return BitmapFromImage(std::move(canvas));
}

}  // namespace

BitmapHandle LoadPictureFile(const std::string& path, std::string* problem) {
    return DecodePicture(path, {}, problem);
}

BitmapHandle LoadBitmapFile(const std::string& fileName, std::string* problem) {
    return DecodePicture(fileName, "bmp", problem);
}

bool SavePictureFile(BitmapHandle bitmap, const std::string& path) {
    if (bitmap == nullptr || bitmap->canvas.image.isNull()) return false;
    QImageWriter writer(QString::fromUtf8(path));
    if (writer.format() == "jpg" || writer.format() == "jpeg") writer.setQuality(95);
    return writer.write(bitmap->canvas.image);
}
