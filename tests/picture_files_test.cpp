// Picture decoding on real files: each format at its own size, transparency over black, and
// every kind of broken, hostile or odd file giving no bitmap instead of harm.
#include "platform/picture_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "system/picture_formats.h"
#include "tests/support/peak_memory.h"
#include "tests/support/picture_bytes.h"
#include "tests/support/picture_writing.h"
#include "tests/support/temp_folder.h"

namespace {

// A picture with a different colour in every pixel, so shifts and swaps show.
BitmapHandle TestPicture(int w, int h) {
    BitmapHandle bitmap = NewBitmap(w, h);
    // SetBits and GetBits take no bitmap and work on whichever one is attached, so the new bitmap
    // has to be attached before its pixels are set.
    AttachSurface(bitmap);
    PixelSnapshot s = PixelSnapshot::Make(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Red grows with the column and green with the row, while blue stays 0x40: at a width
            // of 33, columns 0, 1 and 2 get red 0, 7 and 15. The top byte stays 0, which matters
            // because the round trip test compares all four bytes.
            s.Pixels()[y * w + x] =
                static_cast<std::uint32_t>(((x * 255 / w) << 16) | ((y * 255 / h) << 8) | 0x40);
        }
    }
    SetBits(s);
    return bitmap;
}

// Leaves the bitmap attached and still owned by the caller. The snapshot stands on its own: tests
// go on reading it after they have deleted the bitmap.
PixelSnapshot PixelsOf(BitmapHandle bitmap) {
    AttachSurface(bitmap);
    return GetBits();
}

// Appends the low bytes of v, lowest first: 54 in four bytes becomes 36 00 00 00. A negative
// number cast to unsigned keeps its two's complement form, so -32 becomes E0 FF FF FF.
void PutLittle(std::string& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A PNG of 8-bit RGBA pixels (0xAARRGGBB) in stored deflate blocks; the header may claim
// another size than the pixels given.
std::string RgbaPng(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& pixels,
                    std::uint32_t rowLength) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBig32(header, w);
    PutBig32(header, h);
    // Bit depth 8 and colour type 6 (RGBA), then zeros for compression, filter and interlacing.
    // The length has to be given, since a plain literal would end at the first zero byte.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    out += PngChunk("IHDR", header);
    std::string raw;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        // Each PNG row starts with a filter byte, 0 for unfiltered. Rows are counted by rowLength
        // and not by w, so the header can claim any width; rowLength must not be 0 once there are
        // pixels.
        if (i % rowLength == 0) raw += '\0';
        const std::uint32_t p = pixels[i];
        // PNG stores red, green, blue, alpha, so the alpha in the top byte comes last: 0x800000FF
        // is written as 00 00 FF 80.
        for (const int shift : {16, 8, 0, 24}) raw += static_cast<char>((p >> shift) & 0xFF);
    }
    const std::string zlib = StoredZlib(raw);
    out += PngChunk("IDAT", zlib);
    out += PngChunk("IEND", "");
    return out;
}

// A PNG of one byte a pixel, gray or (with a palette) indexed, whose image data holds only the
// given rows of zeros: fewer rows than the header claims make a picture cut inside its data.
std::string NarrowPng(std::uint32_t w, std::uint32_t h, const std::string& palette, int rows) {
    std::string out = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBig32(header, w);
    PutBig32(header, h);
    // Colour type 0 is gray and 3 is indexed; an empty palette chooses gray.
    header += palette.empty() ? std::string("\x08\x00\x00\x00\x00", 5)
                              : std::string("\x08\x03\x00\x00\x00", 5);
    out += PngChunk("IHDR", header);
    // The palette chunk must stand before the image data that refers to it.
    if (!palette.empty()) out += PngChunk("PLTE", palette);
    // A row takes w + 1 bytes, the filter byte and one for each pixel. At 16 x 16 with 8 rows that
    // is 136 bytes where the header calls for 272. IEND still follows, so only the count of
    // decoded rows gives the cut away.
    out += PngChunk("IDAT", StoredZlib(std::string(static_cast<std::size_t>(w + 1) * rows, '\0')));
    out += PngChunk("IEND", "");
    return out;
}

// A GIF of two frames with four palette colours: every pixel a clear code and one literal, so
// the code size never grows.
std::string TwoFrameGif(int w, int h, const std::array<std::uint32_t, 4>& palette,
                        const std::vector<int>& first, int secondIndex) {
    std::string out = "GIF89a";
    PutLittle(out, static_cast<std::uint32_t>(w), 2);
    PutLittle(out, static_cast<std::uint32_t>(h), 2);
    // The top bit of 0xF1 announces a global palette and its low three bits hold 1, which means
    // 2^(1+1) = 4 entries. The background index and the aspect ratio follow as zeros.
    out += std::string("\xF1\x00\x00", 3);  // global palette of 4 entries
    for (const std::uint32_t rgb : palette) {
        for (const int shift : {16, 8, 0}) out += static_cast<char>((rgb >> shift) & 0xFF);
    }
    // Writes one image block covering the whole canvas and appends it to out, so calling it twice
    // gives two frames in that order.
    const auto frame = [&](const std::vector<int>& indices) {
        out += ',';
        // Left and top offset, two bytes each, written as one zero of four bytes.
        PutLittle(out, 0, 4);
        PutLittle(out, static_cast<std::uint32_t>(w), 2);
        PutLittle(out, static_cast<std::uint32_t>(h), 2);
        out += '\0';
        out += '\x02';  // minimum code size: codes are 3 bits, 4 = clear, 5 = end
        std::string data;
        std::uint32_t bits = 0;
        int count = 0;
        // Packs the 3-bit codes from the lowest bit up. Codes 4, 1, 4 make 4 + (1 << 3) + (4 << 6)
        // = 268 in 9 bits: the byte 0x0C goes out and one bit, a 1, waits for the next code.
        const auto code = [&](int c) {
            bits |= static_cast<std::uint32_t>(c) << count;
            count += 3;
            while (count >= 8) {
                data += static_cast<char>(bits & 0xFF);
                bits >>= 8;
                count -= 8;
            }
        };
        for (const int index : indices) {
            code(4);
            code(index);
        }
        code(5);
        // The last code may leave fewer than 8 bits waiting; without this the end code could be
        // lost.
        if (count > 0) data += static_cast<char>(bits & 0xFF);
        // GIF data comes in blocks with a one-byte length in front, so a block can hold 255 bytes
        // at most.
        for (std::size_t at = 0; at < data.size(); at += 255) {
            const std::string block = data.substr(at, 255);
            out += static_cast<char>(block.size());
            out += block;
        }
        // A block of length 0 ends the frame's data. The comma or semicolon after it is read as
        // the next part of the file.
        out += '\0';
    };
    frame(first);
    // The second frame has one colour all over, so a reader that hands out the wrong frame is easy
    // to tell.
    frame(std::vector<int>(first.size(), secondIndex));
    out += ';';
    return out;
}

// A bitmap file header of 24-bit pixels claiming the size, with no pixels behind it.
std::string BmpHeader(std::int32_t w, std::int32_t h) {
    std::string out = "BM";
    // The file size and, two fields on, the offset of the pixels are both 54: 14 bytes of file
    // header and 40 of info header.
    PutLittle(out, 54, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 54, 4);
    PutLittle(out, 40, 4);
    PutLittle(out, static_cast<std::uint32_t>(w), 4);
    // A negative height is how the format says that rows are stored from the top down; the cast
    // keeps the sign bit for the reader.
    PutLittle(out, static_cast<std::uint32_t>(h), 4);
    PutLittle(out, 1, 2);
    PutLittle(out, 24, 2);
    // No compression, and an image size of 0, which the format allows for uncompressed pixels.
    PutLittle(out, 0, 4);
    PutLittle(out, 0, 4);
    PutLittle(out, 2835, 4);
    PutLittle(out, 2835, 4);
    PutLittle(out, 0, 4);  // palette entries used, important
    PutLittle(out, 0, 4);
    return out;
}

// A GIF whose one frame claims the size and holds no image data at all.
std::string GifWithoutData(int w, int h) {
    std::string out = "GIF89a";
    PutLittle(out, static_cast<std::uint32_t>(w), 2);
    PutLittle(out, static_cast<std::uint32_t>(h), 2);
    // The size bits in 0x80 are 0, which means 2^(0+1) = 2 entries and fits the six palette bytes
    // that follow.
    out += std::string("\x80\x00\x00", 3);  // global palette of 2 entries
    out += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);
    out += ',';
    PutLittle(out, 0, 4);
    PutLittle(out, static_cast<std::uint32_t>(w), 2);
    PutLittle(out, static_cast<std::uint32_t>(h), 2);
    out += '\0';
    out += '\x08';  // minimum code size, then at once the end of the data
    // The closing zero block comes where the first data block would be, so the file is well formed
    // to its end yet codes no pixel.
    out += '\0';
    out += ';';
    return out;
}

// A JPEG whose frame header claims another size: its data then codes only a corner.
std::string WithClaimedSize(std::string jpeg, std::uint16_t w, std::uint16_t h) {
    // Starts behind the two-byte start marker and stops early enough that at + 8 stays inside the
    // string. If no frame header is found, the bytes come back unchanged.
    for (std::size_t at = 2; at + 9 < jpeg.size(); ++at) {
        const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
        // 0xC0 to 0xC2 mark baseline, extended and progressive frame headers, so one search serves
        // both JPEGs the tests alter.
        if (jpeg[at] != '\xFF' || marker < 0xC0 || marker > 0xC2) continue;
        // After the marker come two length bytes and one for the precision, then height before
        // width, high byte first: 16384 goes in as 40 00.
        jpeg[at + 5] = static_cast<char>(h >> 8);
        jpeg[at + 6] = static_cast<char>(h & 0xFF);
        jpeg[at + 7] = static_cast<char>(w >> 8);
        jpeg[at + 8] = static_cast<char>(w & 0xFF);
        break;
    }
    return jpeg;
}

// GoogleTest builds a new fixture for each test, so each gets its own folder and can use plain
// file names without meeting another test's files.
class PictureFiles : public ::testing::Test {
  protected:
    TempFolder folder;
};

TEST_F(PictureFiles, EachFormatDecodesAtItsOwnSize) {
    struct Case {
        const char* name;
        int w, h;
        int tolerance;  // per channel; JPEG is lossy
    };
    const Case cases[] = {{"photo.jpg", 640, 480, 24},
                          {"picture.png", 33, 17, 0},
                          {"picture.bmp", 21, 13, 0},
                          {"picture.jpeg", 8, 300, 24},
                          {"named.txt", 5, 4, 0}};
    for (const Case& c : cases) {
        BitmapHandle source = TestPicture(c.w, c.h);
        const PixelSnapshot expected = PixelsOf(source);
        // A misleading extension is written as PNG; the reader looks at the content.
        const std::string path = folder.File(c.name);
        // The writer goes by the ending, so the odd case is saved as named.png and only then
        // renamed to named.txt. Saving to that name directly would not put a known format behind
        // it.
        ASSERT_TRUE(SavePictureFile(
            source, std::string(c.name) == "named.txt" ? folder.File("named.png") : path));
        if (std::string(c.name) == "named.txt") {
            std::filesystem::rename(folder.File("named.png"), path);
        }
        // The source goes before the file is loaded; the comparison needs only the snapshot taken
        // above.
        DeleteBitmap(source);
        BitmapHandle loaded = LoadPictureFile(path);
        ASSERT_NE(loaded, nullptr) << c.name;
        const PixelSnapshot got = PixelsOf(loaded);
        ASSERT_EQ(got.Width(), c.w) << c.name;
        ASSERT_EQ(got.Height(), c.h) << c.name;
        // Keeps the largest difference of any channel of any pixel, so a bad picture gives one
        // failure with its size and not thousands. The top byte is included and has to match as
        // well.
        int worst = 0;
        for (std::size_t i = 0; i < got.PixelCount(); ++i) {
            for (const int shift : {0, 8, 16, 24}) {
                const int a = static_cast<int>((got.Pixels()[i] >> shift) & 0xFF);
                const int b = static_cast<int>((expected.Pixels()[i] >> shift) & 0xFF);
                worst = std::max(worst, std::abs(a - b));
            }
        }
        EXPECT_LE(worst, c.tolerance) << c.name;
        DeleteBitmap(loaded);
    }
}

TEST_F(PictureFiles, GifGivesItsFirstFrame) {
    const std::array<std::uint32_t, 4> palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const std::vector<int> first = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 2, 2};
    // Index 1 fills the second frame, while the first uses it for only two of its twelve pixels:
    // taking the wrong frame would fail at the other ten.
    WriteWholeFile(folder.File("two.gif"), TwoFrameGif(4, 3, palette, first, 1));
    BitmapHandle loaded = LoadPictureFile(folder.File("two.gif"));
    ASSERT_NE(loaded, nullptr);
    const PixelSnapshot got = PixelsOf(loaded);
    ASSERT_EQ(got.Width(), 4);
    ASSERT_EQ(got.Height(), 3);
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The palette values have 0 in their top byte, so the whole-word comparison also demands
        // that of the loaded pixels.
        EXPECT_EQ(got.Pixels()[i], palette[first[i]]) << i;
    }
    DeleteBitmap(loaded);
}

TEST_F(PictureFiles, TransparentPartsLieOverBlack) {
    // Opaque red, fully transparent white, half transparent blue.
    const std::vector<std::uint32_t> pixels = {0xFFFF0000, 0x00FFFFFF, 0x800000FF};
    WriteWholeFile(folder.File("alpha.png"), RgbaPng(3, 1, pixels, 3));
    BitmapHandle loaded = LoadPictureFile(folder.File("alpha.png"));
    ASSERT_NE(loaded, nullptr);
    const PixelSnapshot got = PixelsOf(loaded);
    EXPECT_EQ(got.Pixels()[0], 0x00FF0000u);
    // White with alpha 0 must come out black. A loader that merely dropped the alpha would give
    // 0x00FFFFFF here.
    EXPECT_EQ(got.Pixels()[1], 0x00000000u);
    // Half transparent blue over black is 255 * 0x80 / 255 = 128; the margin of 2 leaves room for
    // different rounding.
    EXPECT_NEAR(static_cast<int>(got.Pixels()[2] & 0xFF), 128, 2);
    EXPECT_EQ(got.Pixels()[2] & 0xFFFF00u, 0u);
    DeleteBitmap(loaded);
}

TEST_F(PictureFiles, Utf8NamesWithSpacesAndAnyLettersWork) {
    const std::string name = folder.File(
        "Bild mit \xC3\x9C"
        "mlauten \xE2\x80\x93 \xE6\x9D\xB1\xE4\xBA\xAC #1.png");
    BitmapHandle source = TestPicture(12, 9);
    ASSERT_TRUE(SavePictureFile(source, name));
    DeleteBitmap(source);
    // Looks for the file under the exact bytes of the name. Without this, a writer and a reader
    // that both changed the name in the same way would pass.
    ASSERT_FALSE(ReadWholeFile(name).empty());
    BitmapHandle loaded = LoadPictureFile(name);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(PixelsOf(loaded).Width(), 12);
    DeleteBitmap(loaded);
}

TEST_F(PictureFiles, BrokenFilesGiveNoBitmap) {
    BitmapHandle source = TestPicture(64, 48);
    ASSERT_TRUE(SavePictureFile(source, folder.File("good.png")));
    ASSERT_TRUE(SavePictureFile(source, folder.File("good.jpg")));
    ASSERT_TRUE(SavePictureFile(source, folder.File("good.bmp")));
    DeleteBitmap(source);
    const std::string png = ReadWholeFile(folder.File("good.png"));
    const std::string jpg = ReadWholeFile(folder.File("good.jpg"));
    const std::string bmp = ReadWholeFile(folder.File("good.bmp"));
    // All pixels are 0, since only the structure of the file counts here.
    ASSERT_TRUE(WriteJpeg(folder.File("good-progressive.jpg"), std::vector<std::uint32_t>(64 * 48),
                          64, 48, {JpegColours::Colour, 2, 2, true}));
    const std::string progressive = ReadWholeFile(folder.File("good-progressive.jpg"));
    const std::string gif =
        TwoFrameGif(64, 48, {0xFF0000, 0xFF, 0xFF00, 0}, std::vector<int>(64 * 48, 2), 1);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Cuts fall at chosen places: 33 bytes of a PNG are its 8-byte signature and the 25-byte IHDR
    // chunk, and 40 bytes of a bitmap end inside its 54-byte header. Other cases are complete but
    // claim too much: 100000 x 100000 pixels at 4 bytes each would need 40 GB, and 16128 x 16115
    // about 1 GB, from a file of a few dozen bytes. The small GIF without data shows that the
    // refusal must not depend on a large size.
    const Case cases[] = {
        {"empty.png", ""},
        {"garbage.jpg", std::string(4096, '\x5A')},
        {"signature-only.png", png.substr(0, 8)},
        {"header-only.png", png.substr(0, 33)},
        {"truncated.png", png.substr(0, png.size() / 2)},
        {"truncated.jpg", jpg.substr(0, 200)},
        {"cut-in-scan.jpg", jpg.substr(0, jpg.size() * 9 / 10)},
        {"truncated.bmp", bmp.substr(0, 40)},
        {"cut-in-pixels.bmp", bmp.substr(0, bmp.size() * 9 / 10)},
        {"cut-in-frame.gif", gif.substr(0, gif.size() / 3)},
        {"gray-cut-in-data.png", NarrowPng(16, 16, "", 8)},
        {"palette-cut-in-data.png", NarrowPng(16, 16, std::string(6, '\x7F'), 8)},
        {"zero-width.png", RgbaPng(0, 5, {}, 1)},
        {"zero-size.bmp", BmpHeader(0, 0)},
        {"huge.png", RgbaPng(100000, 100000, {0xFF000000}, 1)},
        {"huge.bmp", BmpHeader(100000, 100000)},
        {"huge-upside-down.bmp", BmpHeader(100000, -100000)},
        {"huge.gif", TwoFrameGif(65535, 65535, {}, {0}, 0)},
        {"frame-without-data.gif", GifWithoutData(16128, 16115)},
        {"small-frame-without-data.gif", GifWithoutData(4, 4)},
        {"claims-more-than-its-data.jpg", WithClaimedSize(jpg, 16384, 16384)},
        {"progressive-claims-more.jpg", WithClaimedSize(progressive, 16384, 16384)},
    };
    for (const Case& c : cases) {
        WriteWholeFile(folder.File(c.name), c.bytes);
        // Both loaders must refuse each file, the one for all formats and the one for bitmaps
        // only.
        EXPECT_EQ(LoadPictureFile(folder.File(c.name)), nullptr) << c.name;
        EXPECT_EQ(LoadBitmapFile(folder.File(c.name)), nullptr) << c.name;
    }
    // A folder with a picture's name exists and can be found, but it has no content to read as a
    // file.
    std::filesystem::create_directory(folder.File("folder.png"));
    for (const char* name : {"folder.png", "missing.png", ""}) {
        EXPECT_EQ(LoadPictureFile(folder.File(name)), nullptr) << name;
    }
    EXPECT_EQ(LoadPictureFile(""), nullptr);
}

// A PNG of 16-bit channels, RGB or with alpha, in stored deflate blocks; each 8-bit value given
// is written as v * 257, which every rounding to 8 bits gives back.
std::string Png16(std::uint32_t w, std::uint32_t h, const std::vector<std::uint32_t>& argb,
                  bool alpha) {
    std::string header;
    PutBig32(header, w);
    PutBig32(header, h);
    // The first byte, 0x10, is the depth of 16 bits for each channel; the second is the colour
    // type, 6 with alpha and 2 without.
    header +=
        alpha ? std::string("\x10\x06\x00\x00\x00", 5) : std::string("\x10\x02\x00\x00\x00", 5);
    std::string raw;
    for (std::size_t i = 0; i < argb.size(); ++i) {
        if (i % w == 0) raw += '\0';
        for (const int shift : {16, 8, 0, 24}) {
            if (shift == 24 && !alpha) continue;
            // Writing the byte twice makes the 16-bit value: 0x12 becomes 0x1212, which is 0x12 *
            // 257. With both bytes equal, their order does not matter.
            raw.append(2, static_cast<char>((argb[i] >> shift) & 0xFF));
        }
    }
    return "\x89PNG\r\n\x1a\n" + PngChunk("IHDR", header) + PngChunk("IDAT", StoredZlib(raw)) +
           PngChunk("IEND", "");
}

// One flat colour is the least data a JPEG can code its blocks in, in any of its kinds.
TEST_F(PictureFiles, FlatJpegsLoadAtTheirSize) {
    // Three million white pixels shrink to very little data. A check that weighs the claimed size
    // against the bytes present has to let these through while still refusing the files made by
    // WithClaimedSize.
    const std::vector<std::uint32_t> flat(std::size_t{2000} * 1500, 0xFFFFFF);
    for (const JpegKind& kind :
         {JpegKind{JpegColours::Colour, 1, 1, true}, JpegKind{JpegColours::Colour, 2, 2, false},
          JpegKind{JpegColours::Gray, 1, 1, true}}) {
        const std::string name = folder.File("flat.jpg");
        ASSERT_TRUE(WriteJpeg(name, flat, 2000, 1500, kind));
        BitmapHandle loaded = LoadPictureFile(name);
        // The file size in the message shows how little data the refused picture had.
        ASSERT_NE(loaded, nullptr) << std::filesystem::file_size(name) << " bytes";
        EXPECT_EQ(PixelsOf(loaded).Width(), 2000);
        DeleteBitmap(loaded);
    }
}

TEST_F(PictureFiles, SixteenBitPngsGiveEightBitsAChannel) {
    // Two rows of three. Without alpha the fourth pixel is plain red and the fifth white; with
    // alpha they become half red and black, so the same list tests both files.
    const std::vector<std::uint32_t> pixels = {0xFF123456, 0xFFFFFFFF, 0xFF000000,
                                               0x80FF0000, 0x00FFFFFF, 0xFF40C080};
    WriteWholeFile(folder.File("rgb16.png"), Png16(3, 2, pixels, false));
    WriteWholeFile(folder.File("rgba16.png"), Png16(3, 2, pixels, true));
    BitmapHandle rgb = LoadPictureFile(folder.File("rgb16.png"));
    BitmapHandle rgba = LoadPictureFile(folder.File("rgba16.png"));
    ASSERT_NE(rgb, nullptr);
    ASSERT_NE(rgba, nullptr);
    const PixelSnapshot opaque = PixelsOf(rgb);
    const PixelSnapshot overBlack = PixelsOf(rgba);
    ASSERT_EQ(opaque.PixelCount(), pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        EXPECT_EQ(opaque.Pixels()[i] & 0xFFFFFF, pixels[i] & 0xFFFFFF) << i;
    }
    EXPECT_EQ(overBlack.Pixels()[0] & 0xFFFFFF, 0x123456u);
    // 0xFF at alpha 0x80 over black is 128, give or take one for rounding.
    EXPECT_NEAR(static_cast<int>((overBlack.Pixels()[3] >> 16) & 0xFF), 0x80, 1);
    EXPECT_EQ(overBlack.Pixels()[4] & 0xFFFFFF, 0u);
    DeleteBitmap(rgb);
    DeleteBitmap(rgba);
}

TEST_F(PictureFiles, TopDownBitmapsLoadUpright) {
    // 64 x 32, stored from the top row down: the first row red, the others blue.
    std::string bmp = BmpHeader(64, -32);
    // A row is 64 * 3 = 192 bytes, already a multiple of 4, so the padding that bitmap rows
    // otherwise need can be left out.
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 64; ++x)
            bmp += std::string(y == 0 ? "\x00\x00\xFF" : "\xFF\x00\x00", 3);
    }
    WriteWholeFile(folder.File("top-down.bmp"), bmp);
    // Both loads happen before the loop body runs, one for each loader, and each bitmap is deleted
    // in its own turn.
    for (BitmapHandle loaded : {LoadPictureFile(folder.File("top-down.bmp")),
                                LoadBitmapFile(folder.File("top-down.bmp"))}) {
        ASSERT_NE(loaded, nullptr);
        const PixelSnapshot got = PixelsOf(loaded);
        ASSERT_EQ(got.Width(), 64);
        ASSERT_EQ(got.Height(), 32);
        EXPECT_EQ(got.Pixels()[0] & 0xFFFFFF, 0xFF0000u);
        // Index 31 * 64 + 5 lies in the bottom row. If the rows were turned over, the red one
        // would be here and the first pixel would be blue.
        EXPECT_EQ(got.Pixels()[31 * 64 + 5] & 0xFFFFFF, 0x0000FFu);
        DeleteBitmap(loaded);
    }
}

TEST_F(PictureFiles, NamesThatAreNotUtf8OpenAsTheirBytes) {
    BitmapHandle source = TestPicture(12, 9);
    // Saved under plain names and renamed afterwards, so the test depends on the loaders alone and
    // not on how the writer treats such names.
    ASSERT_TRUE(SavePictureFile(source, folder.File("plain.png")));
    ASSERT_TRUE(SavePictureFile(source, folder.File("plain.bmp")));
    DeleteBitmap(source);
    // Latin-1 "Bild-\xE4" and stray bytes: names only bytes can spell.
    const std::string png = folder.File("Bild-\xE4-\xFF\xFE.png");
    // 0xC3 opens a two-byte sequence that the bracket cannot continue, and 0x80 is a continuation
    // byte with nothing before it.
    const std::string bmp = folder.File("\xC3(\x80.bmp");
    std::filesystem::rename(folder.File("plain.png"), png);
    std::filesystem::rename(folder.File("plain.bmp"), bmp);
    BitmapHandle picture = LoadPictureFile(png);
    BitmapHandle bitmap = LoadBitmapFile(bmp);
    ASSERT_NE(picture, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(PixelsOf(picture).Width(), 12);
    EXPECT_EQ(PixelsOf(bitmap).Height(), 9);
    DeleteBitmap(picture);
    DeleteBitmap(bitmap);
}

// Files in formats the programs do not read, whatever their names say.
struct ForeignCase {
    // Becomes the last part of the test's name, so it has to be unique and made of letters and
    // digits.
    const char* name;
    const char* writtenAs;  // the format Qt writes them in
};

class ForeignFormat : public ::testing::TestWithParam<ForeignCase> {
  protected:
    TempFolder folder;
};

TEST_P(ForeignFormat, GivesNoBitmapUnderAPictureName) {
    const ForeignCase& c = GetParam();
    BitmapHandle source = TestPicture(16, 16);
    // The ending chooses the format written, so the content really is foreign before the copies
    // get picture names.
    const std::string written = folder.File(std::string("picture.") + c.writtenAs);
    ASSERT_TRUE(SavePictureFile(source, written));
    DeleteBitmap(source);
    for (const char* ending : {".png", ".jpg", ".bmp", ".gif"}) {
        const std::string renamed = folder.File(std::string("picture") + ending);
        // Copies and does not rename, since the same file is needed again for the next ending.
        std::filesystem::copy_file(written, renamed);
        EXPECT_EQ(LoadPictureFile(renamed), nullptr) << ending;
        EXPECT_EQ(LoadBitmapFile(renamed), nullptr) << ending;
    }
}

INSTANTIATE_TEST_SUITE_P(PictureFiles, ForeignFormat,
                         ::testing::Values(ForeignCase{"Xpm", "xpm"}, ForeignCase{"Ico", "ico"},
                                           ForeignCase{"Xbm", "xbm"}, ForeignCase{"Ppm", "ppm"},
                                           ForeignCase{"Pgm", "pgm"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(PictureFiles, TheCompactBuildReadsOnlyBitmapsWhateverTheName) {
    BitmapHandle source = TestPicture(16, 16);
    for (const char* name : {"photo.jpg", "picture.png"}) {
        ASSERT_TRUE(SavePictureFile(source, folder.File(name)));
        // The content stays JPEG or PNG and only the name ends in .bmp, so a loader that trusted
        // the ending would let it in.
        std::filesystem::rename(folder.File(name), folder.File(std::string(name) + ".bmp"));
        EXPECT_EQ(LoadBitmapFile(folder.File(std::string(name) + ".bmp")), nullptr) << name;
    }
    DeleteBitmap(source);
}

// A picture that decodes through a conversion, where no thread can start: Qt's own whole-picture
// conversion would wait for its worker threads for ever.
TEST_F(PictureFiles, DecodesWhereNoThreadCanStart) {
    const int w = 2048;
    const int h = 2048;
    std::string gif = TwoFrameGif(w, h, {0xFF0000, 0xFF, 0xFF00, 0},
                                  std::vector<int>(static_cast<std::size_t>(w) * h, 2), 1);
    // After the header and its palette: colour 3 is transparent, so the picture has an alpha
    // channel to be turned into the canvas's opaque pixels.
    gif.insert(13 + 4 * 3, std::string("\x21\xF9\x04\x01\x00\x00\x03\x00", 8));
    WriteWholeFile(folder.File("large.gif"), gif);
    const std::string path = folder.File("large.gif");
    // The address space limit would stay in force for the rest of the test program, so it is set
    // in a child. A decode that hangs then shows as a run that did not finish.
    const ChildRun run = RunInChild(
        [&path, &gif]() -> std::int64_t {
            // Room for the file and the picture three times over, but for no thread's stack.
            long pages = 0;
            // The first number in statm is the size of the whole address space in pages, the same
            // quantity that RLIMIT_AS limits.
            if (FILE* statm = std::fopen("/proc/self/statm", "re")) {
                if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            // What is mapped already, plus the file, plus 12 bytes a pixel (48 MiB for 2048 x
            // 2048, three pictures of 4 bytes a pixel), plus 2 MiB to spare.
            const auto room = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE)) +
                              static_cast<rlim_t>(gif.size()) + rlim_t{12} * w * h +
                              (rlim_t{2} << 20);
            const rlimit limit{room, room};
            setrlimit(RLIMIT_AS, &limit);
            BitmapHandle bitmap = LoadPictureFileHere(path, PictureKinds::All);
            // 0 stands for a failed load and cannot be mistaken for the expected width.
            if (bitmap == nullptr) return 0;
            AttachSurface(bitmap);
            return GetCanvasSize().width;
        },
        30000);
    ASSERT_TRUE(run.finished) << run.problem;
    EXPECT_EQ(run.result, w);
}

// Each format of the table decodes, and its completeness check refuses a file cut short: a
// new format needs both before its row is done.
TEST_F(PictureFiles, EveryFormatOfTheTableDecodesAndACutFileGivesNoBitmap) {
    BitmapHandle source = TestPicture(64, 48);
    struct Sample {
        std::string ending;
        std::string bytes;
        std::size_t cut;  // where a file of the format is cut short
    };
    std::vector<Sample> samples;
    // The GIF is missing here because its sample is built by TwoFrameGif further down.
    for (const char* ending : {"bmp", "jpg", "png"}) {
        const std::string path = folder.File(std::string("good.") + ending);
        ASSERT_TRUE(SavePictureFile(source, path));
        const std::string bytes = ReadWholeFile(path);
        samples.push_back({ending, bytes, bytes.size() * 9 / 10});
    }
    DeleteBitmap(source);
    const std::string gif =
        TwoFrameGif(64, 48, {0xFF0000, 0xFF, 0xFF00, 0}, std::vector<int>(64 * 48, 2), 1);
    // Both frames take the same space, so a third of the file ends inside the first one. A cut at
    // nine tenths would fall in the second frame and leave the first whole.
    samples.push_back({"gif", gif, gif.size() / 3});
    // Walks the table and not the samples, so a format added to the table without a sample fails
    // at once.
    for (const PictureFormat& format : kPictureFormats) {
        const auto sample =
            std::find_if(samples.begin(), samples.end(),
                         [&format](const Sample& s) { return s.ending == format.ending; });
        ASSERT_NE(sample, samples.end()) << "no sample of " << format.name;
        const std::string whole = folder.File(std::string("whole.") + format.ending);
        const std::string cut = folder.File(std::string("cut.") + format.ending);
        WriteWholeFile(whole, sample->bytes);
        WriteWholeFile(cut, sample->bytes.substr(0, sample->cut));
        // The whole file has to load first; otherwise the refusal of the cut one would prove
        // nothing.
        BitmapHandle loaded = LoadPictureFile(whole);
        ASSERT_NE(loaded, nullptr) << format.name;
        EXPECT_EQ(PixelsOf(loaded).Width(), 64) << format.name;
        DeleteBitmap(loaded);
        EXPECT_EQ(LoadPictureFile(cut), nullptr) << format.name;
    }
}

TEST(PictureCorpus, BrokenPicturesGiveNoBitmapAndToleratedOnesStaySmall) {
    // Found from the path of this source file, so the test does not depend on the working
    // directory.
    const std::filesystem::path corpus =
        std::filesystem::path(__FILE__).parent_path() / "data" / "pictures";
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
        ++files;
        const std::string path = entry.path().string();
        // The folder directly above a file decides what is expected of it: under "tolerated" it
        // must load and stay within 64 x 64, and anywhere else both loaders must refuse it.
        if (entry.path().parent_path().filename() != "tolerated") {
            EXPECT_EQ(LoadPictureFile(path), nullptr) << path;
            EXPECT_EQ(LoadBitmapFile(path), nullptr) << path;
            continue;
        }
        BitmapHandle loaded = LoadPictureFile(path);
        ASSERT_NE(loaded, nullptr) << path;
        const PixelSnapshot pixels = PixelsOf(loaded);
        EXPECT_LE(pixels.Width(), 64) << path;
        EXPECT_LE(pixels.Height(), 64) << path;
        DeleteBitmap(loaded);
    }
    // Without this count, an empty corpus folder would pass with nothing tested.
    EXPECT_GT(files, 10);
}

}  // namespace
