// Picture loading within bounded memory: hostile files whose headers or chunks claim more than
// they hold, and real photo sizes, each loaded in a child process whose peak memory is held to
// the decoded picture plus the file plus 64 MB.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/picture_files.h"
#include "tests/support/peak_memory.h"
#include "tests/support/picture_bytes.h"
#include "tests/support/temp_folder.h"

using namespace std::string_literals;

namespace {

constexpr std::int64_t kSlack = std::int64_t{64} << 20;

// A chunk whose length field may claim more than the data that follows.
std::string Chunk(const std::string& type, const std::string& data, std::uint32_t claimed) {
    std::string out;
    PutBig32(out, claimed);
    out += type + data;
    PutBig32(out, Crc32(type + data));
    return out;
}
std::string Chunk(const std::string& type, const std::string& data) {
    return Chunk(type, data, static_cast<std::uint32_t>(data.size()));
}

std::string Ihdr(std::uint32_t w, std::uint32_t h) {
    std::string data;
    PutBig32(data, w);
    PutBig32(data, h);
    data += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit gray, no interlace
    return "\x89PNG\r\n\x1A\n" + Chunk("IHDR", data);
}

// Gray rows of zeros in stored deflate blocks.
std::string ZeroIdat(int w, int h) {
    const std::string raw(static_cast<std::size_t>((w + 1) * h), '\0');
    std::string z = "\x78\x01";
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        const std::size_t n = std::min<std::size_t>(raw.size() - at, 65535);
        z += static_cast<char>(at + n == raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z += raw.substr(at, n);
        at += n;
        if (n == 0) break;
    }
    std::uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, (b << 16) | a);
    return Chunk("IDAT", z);
}

std::string SmallPng() {
    return Ihdr(4, 3) + ZeroIdat(4, 3) + Chunk("IEND", "");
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
    ASSERT_TRUE(run.finished);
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
                    [] { return Ihdr(1, 1) + Chunk("tEXt", "Comment\0x"s, 0x7FFFFFF0u); }, ".png",
                    0, 0},
        HostileCase{"PictureThenChunkClaims2GiB",
                    [] {
                        return Ihdr(4, 3) + ZeroIdat(4, 3) + Chunk("zTXt", "a\0\0x"s, 0x7FFFFFF0u) +
                               Chunk("IEND", "");
                    },
                    ".png", 0, 0},
        HostileCase{"ChunkClaims2GiBPastTheEnd",
                    [] { return SmallPng() + Chunk("tEXt", "x", 0x7FFFFFF0u); }, ".png", 4, 3},
        HostileCase{"ChunkLengthPastTheLimit",
                    [] { return Ihdr(1, 1) + Chunk("tEXt", "x", 0xFFFFFFF0u); }, ".png", 0, 0},
        HostileCase{"Header100000x100000",
                    [] { return Ihdr(100000, 100000) + ZeroIdat(8, 8) + Chunk("IEND", ""); },
                    ".png", 0, 0},
        HostileCase{"WiderThan16384",
                    [] { return Ihdr(16385, 2) + ZeroIdat(16385, 2) + Chunk("IEND", ""); }, ".png",
                    0, 0},
        // A small file that inflates to 256 MB of pixels: shown, within the bound.
        HostileCase{"DecompressionBomb8192x8192", [] { return BlackPicture(8192, 8192, ".png"); },
                    ".png", 8192, 8192},
        HostileCase{"Photo8000x6000", [] { return BlackPicture(8000, 6000, ".jpg"); }, ".jpg", 8000,
                    6000}),
    [](const ::testing::TestParamInfo<HostileCase>& param) { return param.param.name; });

}  // namespace
