// A plain GIF89a writer (one frame, global palette, LZW), since Qt's GIF support only reads.
#include <QFile>

#include <map>
#include <vector>

#include "painting.h"

namespace {

// Turns an image into GIF bytes in memory and writes them to a file in one go. WriteGif picks a
// table of 256 colours, maps the pixels to indexes into it, and has Compress turn those into LZW
// codes. Compress passes each code with its current width to a BitWriter, which packs them into
// bytes from the lowest bit up. WriteGif then cuts the packed bytes into length-prefixed blocks.
class BitWriter {
  public:
    void Put(int code, int size) {
        // At most 7 bits wait here between calls, so a 12-bit code fits easily. Code 256 at 9 bits
        // emits 0x00 and leaves a single 1 bit; code 5 then lands above it and emits 0x0B.
        buffer_ |= static_cast<std::uint32_t>(code) << bits_;
        bits_ += size;
        while (bits_ >= 8) {
            bytes.push_back(static_cast<char>(buffer_ & 0xFF));
            buffer_ >>= 8;
            bits_ -= 8;
        }
    }
    void Flush() {
        // The last partial byte goes out with its unused high bits zero.
        if (bits_ > 0) bytes.push_back(static_cast<char>(buffer_ & 0xFF));
        buffer_ = 0;
        bits_ = 0;
    }
    QByteArray bytes;

  private:
    std::uint32_t buffer_ = 0;
    int bits_ = 0;
};

// LZW with 8-bit roots, as GIF wants: clear 256, end 257, codes up to 12 bits. The code size
// grows just before the entry that needs the wider code is added, which is when the decoder,
// one entry behind, grows too.
QByteArray Compress(const std::vector<std::uint8_t>& indexes) {
    constexpr int kClear = 256;
    constexpr int kEnd = 257;
    // Indexed by prefix code * 256 + next pixel; -1 marks a string that has no code yet.
    std::vector<std::int16_t> table(4096 * 256, -1);
    BitWriter out;
    int size = 9;
    int next = 258;
    out.Put(kClear, size);
    // With no pixels, -1 leaves just the clear and end codes in the output.
    int prefix = indexes.empty() ? -1 : indexes[0];
    for (std::size_t i = 1; i < indexes.size(); ++i) {
        const int c = indexes[i];
        const std::size_t key =
            static_cast<std::size_t>(prefix) * 256 + static_cast<std::size_t>(c);
        if (table[key] >= 0) {
            prefix = table[key];
            continue;
        }
        // The known string ends here. Pixels 7 7 7 7 give the codes 7, 258, 7 between clear and
        // end, 258 standing for the pair 7 7.
        out.Put(prefix, size);
        if (next == 4096) {
            // The clear code still has the old width; the 9-bit codes start after it.
            out.Put(kClear, size);
            std::fill(table.begin(), table.end(), std::int16_t{-1});
            size = 9;
            next = 258;
        } else {
            if (next == (1 << size)) ++size;
            table[key] = static_cast<std::int16_t>(next++);
        }
        prefix = c;
    }
    if (prefix >= 0) out.Put(prefix, size);
    out.Put(kEnd, size);
    out.Flush();
    return out.bytes;
}

// Low byte first: 320 becomes 0x40 0x01. Bits above the low 16 are dropped.
void PutWord(QByteArray& out, int value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

}  // namespace

bool WriteGif(const QImage& source, const QString& path) {
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    std::map<QRgb, int> palette;
    // Counting stops at the 257th colour, which is enough to know that the image needs the fixed
    // palette.
    for (int y = 0; y < image.height() && palette.size() <= 256; ++y)
        for (int x = 0; x < image.width() && palette.size() <= 256; ++x)
            palette.emplace(image.pixel(x, y) | 0xFF000000u, 0);
    std::vector<QRgb> colours;
    const bool own = palette.size() <= 256;
    if (own) {
        for (auto& [rgb, index] : palette) {
            index = static_cast<int>(colours.size());
            colours.push_back(rgb);
        }
    } else {
        // 6 * 7 * 6 = 252 evenly spaced colours; the resize below fills the table up to 256 with
        // black.
        for (int r = 0; r < 6; ++r)
            for (int g = 0; g < 7; ++g)
                for (int b = 0; b < 6; ++b) colours.push_back(qRgb(r * 51, g * 255 / 6, b * 51));
    }
    colours.resize(256, qRgb(0, 0, 0));

    std::vector<std::uint8_t> indexes;
    indexes.reserve(static_cast<std::size_t>(image.width()) *
                    static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y) | 0xFF000000u;
            if (own) {
                indexes.push_back(static_cast<std::uint8_t>(palette[p]));
            } else {
                // Rounds each channel to its nearest step: red 200 gives 225 / 51 = 4, which is
                // 204. The index formula must match the nesting of the palette loops; its largest
                // value is 251.
                const int r = (qRed(p) + 25) / 51, g = (qGreen(p) * 6 + 127) / 255,
                          b = (qBlue(p) + 25) / 51;
                indexes.push_back(static_cast<std::uint8_t>((r * 7 + g) * 6 + b));
            }
        }
    }

    QByteArray out("GIF89a");
    PutWord(out, image.width());
    PutWord(out, image.height());
    out.push_back(static_cast<char>(0xF7));  // global table of 256 colours, 8 bits a channel
    out.push_back('\0');
    out.push_back('\0');
    for (QRgb c : colours) {
        out.push_back(static_cast<char>(qRed(c)));
        out.push_back(static_cast<char>(qGreen(c)));
        out.push_back(static_cast<char>(qBlue(c)));
    }
    out.push_back(',');
    PutWord(out, 0);
    PutWord(out, 0);
    PutWord(out, image.width());
    PutWord(out, image.height());
    out.push_back('\0');
    out.push_back('\x08');  // LZW minimum code size
    const QByteArray data = Compress(indexes);
    for (qsizetype i = 0; i < data.size(); i += 255) {
        // 600 bytes become blocks of 255, 255 and 90; the zero byte after the loop ends the chain.
        const qsizetype n = std::min<qsizetype>(255, data.size() - i);
        out.push_back(static_cast<char>(n));
        out.append(data.mid(i, n));
    }
    out.push_back('\0');
    out.push_back(';');
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(out) == out.size();
}
