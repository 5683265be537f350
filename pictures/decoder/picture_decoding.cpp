// Picture decoding with libpng for PNGs and Qt's image readers for the other three formats (and
// libjpeg for a JPEG too large to decode at its own size within its memory bound), chosen by the
// file's signature from the four formats the programs read. The size is read and
// checked before anything is decoded, and a header must not claim more picture than its data can
// hold, so a small file claiming a huge picture costs nothing. While decoding, memory holds the
// file, the canvas block and little else: pictures the readers give as 32-bit or narrow pixels are
// decoded into the block itself. Conversions go band by band on this thread: Qt's own conversion of
// a whole picture hands parts to worker threads and waits for them, for ever where no thread can
// start.
#include "pictures/decoder/picture_decoding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QVector>

#include <png.h>

#include "pictures/decoder/jpeg_scaling.h"
#include "system/picture_formats.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

constexpr qint64 kMaxPictureBytes = 4 * kMaxPicturePixels;

// The reader of a file the build reads, chosen by the file's signature (nothing else is ever
// asked to read a file), or empty and why not.
QByteArray FormatOf(std::span<const char> file, PictureKinds kinds, PictureProblem& problem) {
    const PictureFormat* format = PictureFormatOfContent({file.data(), file.size()});
    if (format == nullptr) {
        problem = PictureProblem::NotAPicture;
        return {};
    }
    const std::span<const PictureFormat> read = PictureFormatsOf(kinds == PictureKinds::All);
    if (format - kPictureFormats.data() >= static_cast<std::ptrdiff_t>(read.size())) {
        problem = PictureProblem::NotABitmap;
        return {};
    }
    return QByteArray(format->name).toLower();
}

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

// LZW gives at most 4096 pixels a code, and a code takes at least 3 bits.
constexpr qint64 kMaxGifPixelsPerByte = 4096 * 8 / 3 + 1;

// The first frame must be whole and hold image data enough for its pixels and the picture's:
// a frame without data is no picture, however large it claims to be.
bool GifComplete(const QByteArray& d) {
    if (d.size() < 13) return false;
    const qint64 screenPixels = qint64{Little16(d, 6)} * Little16(d, 8);
    qsizetype at = 13;
    const auto skipPalette = [&](std::uint8_t flags) {
        if (flags & 0x80) at += 3 * (qsizetype{2} << (flags & 7));
    };
    // Skips sub-blocks up to their terminator; the bytes they held, or -1 when cut off.
    const auto skipSubBlocks = [&]() -> qint64 {
        qint64 held = 0;
        while (at < d.size()) {
            const auto n = static_cast<std::uint8_t>(d[at]);
            at += 1 + n;
            if (n == 0) return at <= d.size() ? held : -1;
            held += n;
        }
        return -1;
    };
    skipPalette(static_cast<std::uint8_t>(d[10]));
    while (at < d.size()) {
        const auto block = static_cast<std::uint8_t>(d[at]);
        if (block == 0x21) {  // extension: label, then sub-blocks
            at += 2;
            if (skipSubBlocks() < 0) return false;
        } else if (block == 0x2C) {  // the first image: descriptor, palette, code size, data
            if (at + 10 > d.size()) return false;
            const qint64 framePixels = qint64{Little16(d, at + 5)} * Little16(d, at + 7);
            skipPalette(static_cast<std::uint8_t>(d[at + 9]));
            at += 10 + 1;
            if (at > d.size()) return false;
            const qint64 data = skipSubBlocks();
            const qint64 room = data * kMaxGifPixelsPerByte;
            return data > 0 && framePixels <= room && screenPixels <= room;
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

// Deflate gives at most 1032 bytes for each byte it reads (a 258-byte repeat in two bits).
constexpr qint64 kMaxInflatePerByte = 1032;

// Every chunk must lie inside the file: the PNG reader allocates what a chunk's length claims
// before it reads the chunk, so a 50-byte file could claim gigabytes. The image data must be
// able to inflate to the rows the header claims. A last chunk cut inside its length and type
// is left to the reader, which reports the file as cut off.
bool PngChunksFit(const QByteArray& d) {
    if (d.size() < 33 || d.mid(12, 4) != "IHDR") return false;
    const qint64 w = Big32(d, 16);
    const qint64 h = Big32(d, 20);
    const int depth = static_cast<std::uint8_t>(d[24]);
    const int colourType = static_cast<std::uint8_t>(d[25]);
    // The sizes are checked against the bounds first; within them the sums below stay small.
    if (w > kMaxPictureSide || h > kMaxPictureSide || depth > 16) return true;
    const int channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    const qint64 rawBytes = h * (1 + (w * channels * depth + 7) / 8);
    qint64 imageData = 0;
    qint64 at = 8;
    while (at + 8 <= d.size()) {
        const std::uint32_t length = Big32(d, at);
        const qint64 end = at + 12 + qint64{length};
        if (length > 0x7FFFFFFFu || end > d.size()) return false;
        const QByteArray type = d.mid(at + 4, 4);
        if (type == "IDAT") imageData += length;
        if (type == "IEND") break;
        at = end;
    }
    return rawBytes <= (imageData + 64) * kMaxInflatePerByte;
}

// A PNG header's size within the bounds, or no size at all (then the file is cut off).
bool PngSizeFits(const QByteArray& d) {
    if (d.size() < 24) return true;
    const qint64 w = Big32(d, 16);
    const qint64 h = Big32(d, 20);
    return w > 0 && h > 0 && w <= kMaxPictureSide && h <= kMaxPictureSide &&
           w * h <= kMaxPicturePixels;
}

// A picture decoded at its own size.
CanvasRequest OwnSize(int w, int h) {
    return {w, h, w, h, DecodeWorkBytes(w, h)};
}
DecodedPicture DecodedAtOwnSize(int w, int h) {
    return {w, h, PictureProblem::None, w, h};
}

bool Complete(const QByteArray& format, const QByteArray& data) {
    if (format == "jpeg") return JpegComplete(data);
    if (format == "gif") return GifComplete(data);
    if (format == "bmp") return BmpComplete(data);
    if (format == "png") return PngChunksFit(data);
    return false;
}

// Bytes a pixel of the decoder's own format, before it is turned into the canvas format.
qint64 DecodedBytesPerPixel(QImage::Format format) {
    const int depth =
        format == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(format).bitsPerPixel();
    return depth <= 32 ? 4 : (depth + 7) / 8;
}

// The picture's size as the header gives it; a bitmap stored top down reports its height
// negative.
QSize PictureSizeOf(const QImageReader& reader) {
    const QSize size = reader.size();
    return {size.width(), size.height() < 0 ? -size.height() : size.height()};
}

// Size and format from the header: the picture fits the bounds, and so does what the reader
// allocates for it.
bool FitsTheBounds(const QImageReader& reader) {
    const QSize size = PictureSizeOf(reader);
    if (size.width() <= 0 || size.height() <= 0) return false;
    const qint64 w = size.width();
    const qint64 h = size.height();
    if (w > kMaxPictureSide || h > kMaxPictureSide || w * h > kMaxPicturePixels) return false;
    return w * h * DecodedBytesPerPixel(reader.imageFormat()) <= kMaxPictureBytes;
}

// Formats the readers can decode straight into the canvas block.
bool DecodesIntoTheBlock(QImage::Format format) {
    switch (format) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_Grayscale8:
        case QImage::Format_Indexed8:
            return true;
        default:
            return false;
    }
}

// Over black, a pixel keeps its colour times its opacity: the premultiplied form, opaque.
void FinishWidePixels(std::uint32_t* pixels, std::size_t count, QImage::Format format) {
    if (format == QImage::Format_ARGB32) {
        for (std::size_t i = 0; i < count; ++i) pixels[i] = qPremultiply(pixels[i]) | 0xFF000000u;
    } else {
        for (std::size_t i = 0; i < count; ++i) pixels[i] |= 0xFF000000u;
    }
}

// Widens rows of one byte a pixel, each at the start of its canvas row, where they lie, from
// the right: pixel x lands on bytes 4x to 4x + 3, past every narrow pixel still to be read.
void WidenNarrowPixels(std::uint32_t* block, int w, int h, QImage::Format format,
                       QVector<QRgb> colours) {
    for (QRgb& colour : colours) colour = qPremultiply(colour) | 0xFF000000u;
    for (int y = 0; y < h; ++y) {
        std::uint32_t* wide = block + static_cast<std::size_t>(y) * w;
        const auto* row = reinterpret_cast<const uchar*>(wide);
        for (int x = w - 1; x >= 0; --x) {
            const uchar v = row[x];
            if (format == QImage::Format_Grayscale8) {
                wide[x] = 0xFF000000u | v * 0x010101u;
            } else {
                wide[x] = v < colours.size() ? colours[v] : 0xFF000000u;
            }
        }
    }
}

// Converts a decoded picture of any format into the block, a band of rows at a time; each band
// is small enough that Qt converts it on this thread.
void ConvertIntoBlock(const QImage& picture, std::uint32_t* block) {
    const int w = picture.width();
    const int bandRows = std::max(1, 0xFFFF / w);
    for (int y = 0; y < picture.height(); y += bandRows) {
        const int rows = std::min(bandRows, picture.height() - y);
        QImage band(picture.constScanLine(y), w, rows, picture.bytesPerLine(), picture.format());
        if (picture.format() == QImage::Format_Indexed8 ||
            picture.format() == QImage::Format_Mono || picture.format() == QImage::Format_MonoLSB) {
            band.setColorTable(picture.colorTable());
        }
        const QImage wide = band.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int r = 0; r < rows; ++r) {
            std::uint32_t* to = block + static_cast<std::size_t>(y + r) * w;
            std::memcpy(to, wide.constScanLine(r), sizeof(std::uint32_t) * w);
            FinishWidePixels(to, static_cast<std::size_t>(w), QImage::Format_RGB32);
        }
    }
}

// PNGs are read with libpng itself: rows straight into the block in the canvas's byte order,
// 16-bit channels scaled to 8 bits as they are read, so no picture of the reader's own (eight
// bytes a pixel for 16-bit files) is ever held.
struct PngInput {
    const char* data;
    std::size_t size;
    std::size_t at;
};

void ReadPngBytes(png_structp png, png_bytep out, png_size_t n) {
    auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
    if (n > input->size - input->at) png_error(png, "cut off");
    std::memcpy(out, input->data + input->at, n);
    input->at += n;
}

[[noreturn]] void PngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void PngWarned(png_structp, png_const_charp) {}

// Reads the rows into the block; libpng leaves by longjmp on any fault, so this frame holds
// nothing with a destructor and every value it changes after setjmp is volatile.
// A palette picture's colours; its pixels are read as one byte each and widened afterwards.
struct PngPalette {
    bool used = false;
    int size = 0;
    QRgb colours[256] = {};
};

bool ReadPngRows(png_structp png, png_infop info, const CanvasBlockSource& block,
                 std::uint32_t*& filled, DecodedPicture& size, bool& alpha, PngPalette& palette) {
    std::uint32_t* volatile pixels = nullptr;
    volatile int w = 0;
    volatile int h = 0;
    volatile bool withAlpha = false;
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
    png_read_info(png, info);
    w = static_cast<int>(png_get_image_width(png, info));
    h = static_cast<int>(png_get_image_height(png, info));
    withAlpha = (png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) != 0 ||
                png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    palette.used = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (palette.used) {
        png_colorp entries = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &entries, &count);
        png_bytep opacity = nullptr;
        int opaque = 0;
        png_get_tRNS(png, info, &opacity, &opaque, nullptr);
        palette.size = std::clamp(count, 0, 256);
        for (int i = 0; i < palette.size; ++i) {
            const int a = i < opaque && opacity != nullptr ? opacity[i] : 0xFF;
            palette.colours[i] = qRgba(entries[i].red, entries[i].green, entries[i].blue, a);
        }
        png_set_packing(png);  // one byte a pixel, widened afterwards
    } else {
        png_set_expand(png);  // gray below 8 bits and transparency entries
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        if (!withAlpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t rowBytes = (palette.used ? 1 : 4) * static_cast<std::size_t>(w);
    if (w <= 0 || h <= 0 || qint64{w} * h > kMaxPicturePixels ||
        png_get_rowbytes(png, info) != rowBytes) {
        return false;
    }
    pixels = block(OwnSize(w, h));
    if (pixels == nullptr) return false;
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < h; ++y) {
            png_read_row(png, reinterpret_cast<png_bytep>(pixels + static_cast<std::size_t>(w) * y),
                         nullptr);
        }
    }
    filled = pixels;
    size = DecodedAtOwnSize(w, h);
    alpha = withAlpha;
    return true;
}

DecodedPicture DecodePng(std::span<const char> file, const CanvasBlockSource& block) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFailed, PngWarned);
    if (png == nullptr) return {0, 0, PictureProblem::Damaged};
    png_infop info = png_create_info_struct(png);
    PngInput input{file.data(), file.size(), 0};
    std::uint32_t* pixels = nullptr;
    DecodedPicture size;
    bool alpha = false;
    bool read = false;
    PngPalette palette;
    if (info != nullptr) {
        png_set_read_fn(png, &input, ReadPngBytes);
        read = ReadPngRows(png, info, block, pixels, size, alpha, palette);
    }
    png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
    if (!read) return {0, 0, PictureProblem::Damaged};
    if (palette.used) {
        // An index past the palette takes its first colour, as Qt's reader gives it.
        QVector<QRgb> colours(palette.colours, palette.colours + palette.size);
        if (colours.isEmpty()) colours.append(qRgb(0, 0, 0));
        colours.resize(256, colours.front());
        WidenNarrowPixels(pixels, size.width, size.height, QImage::Format_Indexed8, colours);
    } else if (alpha) {
        FinishWidePixels(pixels, static_cast<std::size_t>(size.width) * size.height,
                         QImage::Format_ARGB32);
    }
    return size;
}

// The plain fstat call, which takes no path. The C library's fstat asks newfstatat with an empty
// path, which the decoder's filter cannot tell from a look at any file by its name, so it allows
// this call alone.
int StatDescriptor(int fd, struct stat& info) {
    return static_cast<int>(::syscall(SYS_fstat, fd, &info));
}

}  // namespace

bool ReadPictureBytes(int fd, PictureBytes& bytes) {
    struct stat info {};
    if (fd < 0 || StatDescriptor(fd, info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
        info.st_size > kMaxPictureFileBytes) {
        return false;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    bytes.data.reset(new (std::nothrow) char[size]);
    if (bytes.data == nullptr) return false;
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data.get() + got, size - got, static_cast<off_t>(got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank while being read: the bytes it still has
        got += static_cast<std::size_t>(n);
    }
    bytes.size = got;
    return got > 0;
}

std::int64_t DecodeWorkBytes(int width, int height) {
    // Readers that cannot decode into the block hold their own picture, at up to eight bytes
    // a pixel; a band of conversion and the readers' tables come on top.
    return std::int64_t{8} * width * height + (std::int64_t{16} << 20);
}

DecodedPicture DecodePicture(std::span<const char> file, PictureKinds kinds,
                             const CanvasBlockSource& block) {
    const auto fail = [](PictureProblem problem) { return DecodedPicture{0, 0, problem}; };
    PictureProblem problem = PictureProblem::None;
    const QByteArray format = FormatOf(file, kinds, problem);
    if (format.isEmpty()) return fail(problem);
    if (file.size() > static_cast<std::size_t>(kMaxPictureFileBytes)) {
        return fail(PictureProblem::EmptyOrTooLarge);
    }
    const QByteArray data =
        QByteArray::fromRawData(file.data(), static_cast<qsizetype>(file.size()));
    if (format == "png" && !PngSizeFits(data)) return fail(PictureProblem::EmptyOrTooLarge);
    if (!Complete(format, data)) return fail(PictureProblem::CutOff);
    // After the cut-off test, so a cut file is told as such.
    if (format == "jpeg" && !JpegDataHoldsItsBlocks(file)) {
        return fail(PictureProblem::EmptyOrTooLarge);
    }
    if (format == "png") return DecodePng(file, block);
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);  // that reader or none
    reader.setAutoTransform(false);          // pixels as stored, whatever a JPEG's orientation says
    if (!reader.canRead() || reader.format() != format) return fail(PictureProblem::NotAPicture);
    if (!FitsTheBounds(reader)) return fail(PictureProblem::EmptyOrTooLarge);
    // The readers' own bound (128 MB by default) would refuse the photos of today's cameras.
    QImageReader::setAllocationLimit(static_cast<int>(kMaxPictureBytes >> 20));
    const QSize size = PictureSizeOf(reader);
    const int w = size.width();
    const int h = size.height();
    if (format == "jpeg") {
        // A file whose decode would not fit at its own size is decoded smaller, by libjpeg.
        const JpegScale scale = JpegScaleOf(file);
        if (scale.eighths < 8) return DecodeScaledJpeg(file, scale, block);
    }
    const QImage::Format decoded = reader.imageFormat();
    std::uint32_t* pixels = block(OwnSize(w, h));
    if (pixels == nullptr) return fail(PictureProblem::EmptyOrTooLarge);
    const qsizetype rowBytes = qsizetype{4} * w;
    if (DecodesIntoTheBlock(decoded)) {
        QImage into(reinterpret_cast<uchar*>(pixels), w, h, rowBytes, decoded);
        if (!reader.read(&into) || into.size() != QSize(w, h)) {
            return fail(PictureProblem::Damaged);
        }
        if (into.constBits() == reinterpret_cast<const uchar*>(pixels) &&
            into.format() == decoded) {
            const bool narrow =
                decoded == QImage::Format_Grayscale8 || decoded == QImage::Format_Indexed8;
            if (narrow) {
                WidenNarrowPixels(pixels, w, h, decoded, into.colorTable());
            } else {
                FinishWidePixels(pixels, static_cast<std::size_t>(w) * h, decoded);
            }
        } else {
            ConvertIntoBlock(into, pixels);  // the reader decoded into a picture of its own
        }
        return DecodedAtOwnSize(w, h);
    }
    const QImage picture = reader.read();
    if (picture.isNull() || picture.size() != QSize(w, h)) return fail(PictureProblem::Damaged);
    ConvertIntoBlock(picture, pixels);
    return DecodedAtOwnSize(w, h);
}
