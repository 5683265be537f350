// Picture loading within bounded memory: hostile files whose headers or chunks claim more than
// they hold, and real photo sizes, each loaded in a child process whose peak memory is held to
// the decoded picture plus the file plus 64 MB.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/picture_files.h"
#include "tests/support/peak_memory.h"
#include "tests/support/picture_bytes.h"
#include "tests/support/picture_writing.h"
#include "tests/support/temp_folder.h"

using namespace std::string_literals;

namespace {

constexpr std::int64_t kSlack = std::int64_t{64} << 20;

// Colour type 0 is gray, 3 a palette.
std::string Ihdr(std::uint32_t w, std::uint32_t h, char colourType = 0) {
    std::string data;
    PutBig32(data, w);
    PutBig32(data, h);
    data += std::string("\x08", 1) + colourType + std::string(3, '\0');  // 8 bits, no interlace
    return "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", data);
}

// Rows of one byte a pixel, each after its filter byte 0, in stored deflate blocks.
std::string StoredIdat(const std::string& raw) {
    return PngChunk("IDAT", StoredZlib(raw));
}

// Gray rows of zeros in one fixed-code deflate block of 258-byte repeats: a few hundred
// kilobytes that inflate to the whole picture.
std::string ZeroBombIdat(int w, int h) {
    std::string z = "\x78\x01";
    std::uint32_t bits = 0;
    int count = 0;
    const auto put = [&](std::uint32_t value, int n) {  // raw bits, lowest first
        bits |= value << count;
        for (count += n; count >= 8; count -= 8, bits >>= 8) z += static_cast<char>(bits & 0xFF);
    };
    const auto code = [&](std::uint32_t value, int n) {  // codes go highest bit first
        for (int i = n - 1; i >= 0; --i) put((value >> i) & 1, 1);
    };
    const std::uint64_t total = static_cast<std::uint64_t>(w + 1) * h;
    put(1, 1);      // the last block
    put(1, 2);      // fixed codes
    code(0x30, 8);  // one literal zero
    std::uint64_t left = total - 1;
    for (; left >= 258; left -= 258) {
        code(0xC5, 8);  // length 258
        code(0, 5);     // distance 1
    }
    for (; left > 0; --left) code(0x30, 8);
    code(0, 7);  // end of block
    if (count > 0) z += static_cast<char>(bits & 0xFF);
    PutBig32(z, static_cast<std::uint32_t>(total % 65521) << 16 | 1);
    return PngChunk("IDAT", z);
}

std::string ZeroIdat(int w, int h) {
    return StoredIdat(std::string(static_cast<std::size_t>((w + 1) * h), '\0'));
}

std::string SmallPng() {
    return Ihdr(4, 3) + ZeroIdat(4, 3) + PngChunk("IEND", "");
}

// A black picture of that size written by the platform's own writers.
std::string BlackPicture(int w, int h, const std::string& ending) {
    TempFolder folder;
    const std::string path = folder.File("black" + ending);
    BitmapHandle bitmap = NewBitmap(w, h);
    const bool saved = SavePictureFile(bitmap, path);
    DeleteBitmap(bitmap);
    return saved ? ReadWholeFile(path) : std::string();
}

// Gray and palette pictures are widened to the canvas where they were decoded: every pixel
// lands in its place, palette colours with their opacity over black.
TEST(NarrowPictures, WidenToTheirColours) {
    const std::string rows = "\0\x00\x40\x80\xFF\0\x01\x02\x03\x00"s;
    const std::string palette = "\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\xFF"s;
    const std::string alpha = "\xFF\xFF\xFF\x80";  // the white entry half transparent
    struct Case {
        const char* name;
        std::string bytes;
        std::vector<std::uint32_t> pixels;
    };
    const Case cases[] = {
        {"gray.png",
         Ihdr(4, 2, 0) + StoredIdat(rows) + PngChunk("IEND", ""),
         {0x000000, 0x404040, 0x808080, 0xFFFFFF, 0x010101, 0x020202, 0x030303, 0x000000}},
        {"palette.png",
         Ihdr(4, 2, 3) + PngChunk("PLTE", palette) + PngChunk("tRNS", alpha) + StoredIdat(rows) +
             PngChunk("IEND", ""),
         {0xFF0000, 0xFF0000, 0xFF0000, 0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0xFF0000}},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        WriteWholeFile(folder.File(c.name), c.bytes);
        BitmapHandle bitmap = LoadPictureFile(folder.File(c.name));
        ASSERT_NE(bitmap, nullptr) << c.name;
        AttachSurface(bitmap);
        const PixelSnapshot got = GetBits();
        ASSERT_EQ(got.PixelCount(), c.pixels.size()) << c.name;
        for (std::size_t i = 0; i < c.pixels.size(); ++i) {
            EXPECT_EQ(got.Pixels()[i] & 0xFFFFFF, c.pixels[i]) << c.name << " pixel " << i;
        }
        DeleteBitmap(bitmap);
    }
}

struct HostileCase {
    const char* name;
    std::function<std::string()> bytes;
    const char* ending;
    int width;  // 0: no picture, the viewer shows its placeholder
    int height;
};

class HostilePicture : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePicture, LoadsWithinTheMemoryBound) {
    const HostileCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder.File(std::string("picture") + c.ending);
    const std::string bytes = c.bytes();
    ASSERT_FALSE(bytes.empty());
    WriteWholeFile(path, bytes);

    const ChildRun run = RunInChild([&path]() -> std::int64_t {
        BitmapHandle bitmap = LoadPictureFile(path);
        if (bitmap == nullptr) return 0;
        AttachSurface(bitmap);
        const CanvasSize size = GetCanvasSize();
        DeleteBitmap(bitmap);
        return std::int64_t{size.width} << 32 | size.height;
    });
    ASSERT_TRUE(run.finished) << run.problem;
    EXPECT_EQ(run.result >> 32, c.width);
    EXPECT_EQ(run.result & 0xFFFFFFFF, c.height);
    if (!MemoryFiguresAreReal()) return;
    const std::int64_t bound =
        std::int64_t{4} * c.width * c.height + static_cast<std::int64_t>(bytes.size()) + kSlack;
    EXPECT_LE(run.peakGrowth, bound) << "peak " << (run.peakGrowth >> 20) << " MB";
}

INSTANTIATE_TEST_SUITE_P(
    PictureFiles, HostilePicture,
    ::testing::Values(
        HostileCase{"ChunkClaims2GiB",
                    [] { return Ihdr(1, 1) + PngChunk("tEXt", "Comment\0x"s, 0x7FFFFFF0u); },
                    ".png", 0, 0},
        HostileCase{"PictureThenChunkClaims2GiB",
                    [] {
                        return Ihdr(4, 3) + ZeroIdat(4, 3) +
                               PngChunk("zTXt", "a\0\0x"s, 0x7FFFFFF0u) + PngChunk("IEND", "");
                    },
                    ".png", 0, 0},
        HostileCase{"ChunkClaims2GiBPastTheEnd",
                    [] { return SmallPng() + PngChunk("tEXt", "x", 0x7FFFFFF0u); }, ".png", 4, 3},
        HostileCase{"ChunkLengthPastTheLimit",
                    [] { return Ihdr(1, 1) + PngChunk("tEXt", "x", 0xFFFFFFF0u); }, ".png", 0, 0},
        HostileCase{"Header100000x100000",
                    [] { return Ihdr(100000, 100000) + ZeroIdat(8, 8) + PngChunk("IEND", ""); },
                    ".png", 0, 0},
        HostileCase{"WiderThan16384",
                    [] { return Ihdr(16385, 2) + ZeroIdat(16385, 2) + PngChunk("IEND", ""); },
                    ".png", 0, 0},
        // A small file that inflates to 256 MB of pixels: shown, within the bound.
        HostileCase{"DecompressionBomb8192x8192", [] { return BlackPicture(8192, 8192, ".png"); },
                    ".png", 8192, 8192},
        HostileCase{
            "GrayBomb16384x8192",
            [] { return Ihdr(16384, 8192) + ZeroBombIdat(16384, 8192) + PngChunk("IEND", ""); },
            ".png", 16384, 8192},
        // A frame that claims 260 M pixels and holds no data.
        HostileCase{"GifFrameWithoutData",
                    [] {
                        return "GIF89a\x00\x3F\xF3\x3E\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
                               ",\x00\x00\x00\x00\x00\x3F\xF3\x3E\x00\x08\x00;"s;
                    },
                    ".gif", 0, 0},
        HostileCase{"Photo8000x6000", [] { return BlackPicture(8000, 6000, ".jpg"); }, ".jpg", 8000,
                    6000}),
    [](const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

// Progressive photos of 24 M pixels, which libjpeg cannot decode at their own size within the
// bound: shown smaller, with their file's size. At 4:2:0 the decode keeps within the bound; at
// 4:4:4 the coefficients alone (six bytes a pixel) pass it, and the decode keeps within them and
// the bound's 64 MB.
struct ProgressiveCase {
    const char* name;
    JpegKind kind;
    std::int64_t boundBytesPerPixel;
};

class ProgressivePhoto : public ::testing::TestWithParam<ProgressiveCase> {};

TEST_P(ProgressivePhoto, ShowsSmallerWithinItsBound) {
    constexpr int kW = 6000;
    constexpr int kH = 4000;
    TempFolder folder;
    const std::string path = folder.File("photo.jpg");
    ASSERT_TRUE(WriteJpeg(path, PhotoPixels(kW, kH), kW, kH, GetParam().kind));
    const auto fileBytes = static_cast<std::int64_t>(ReadWholeFile(path).size());

    // The decoder's own peak, from the viewer that waited for it.
    const ChildRun run = RunInChild([&path]() -> std::int64_t {
        BitmapHandle bitmap = LoadPictureFile(path);
        if (bitmap == nullptr) return 0;
        const CanvasSize file = PictureFileSize(bitmap);
        AttachSurface(bitmap);
        const CanvasSize decoded = GetCanvasSize();
        DeleteBitmap(bitmap);
        const bool smaller = file.width == kW && file.height == kH && decoded.width < kW &&
                             decoded.width * kH == decoded.height * kW;
        rusage decoders{};
        getrusage(RUSAGE_CHILDREN, &decoders);
        return smaller ? std::int64_t{decoders.ru_maxrss} * 1024 : -1;
    });
    ASSERT_TRUE(run.finished) << run.problem;
    EXPECT_GT(run.result, 0) << "not shown smaller with its file's size";
    if (!MemoryFiguresAreReal()) return;
    const std::int64_t bound = GetParam().boundBytesPerPixel * kW * kH + fileBytes + kSlack;
    EXPECT_LE(run.result, bound) << "decoder's peak " << (run.result >> 20) << " MB";
    EXPECT_LE(run.peakGrowth, std::int64_t{4} * kW * kH + fileBytes + kSlack)
        << "viewer's peak " << (run.peakGrowth >> 20) << " MB";
}

INSTANTIATE_TEST_SUITE_P(
    PictureFiles, ProgressivePhoto,
    ::testing::Values(ProgressiveCase{"Sampled420", {JpegColours::Colour, 2, 2, true}, 4},
                      ProgressiveCase{"Sampled444", {JpegColours::Colour, 1, 1, true}, 6}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
