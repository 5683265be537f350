// The encoding queue: frames reach the clip in the order they were pushed, rows of a wider
// stride cut to the clip's width, and frames offered while the queue is full are counted.
#include "media/encoding_thread.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/clip_reading.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kW = 32;
constexpr int kH = 16;
constexpr int kStride = 40;

std::unique_ptr<ClipWriter> NumberedFrames(const TempFolder& folder, std::string& pattern) {
    pattern = folder.File("f-%03d.png");
    std::string problem;
    auto writer = ClipWriter::Open({.path = pattern,
                                    .format = FormatForPath(pattern),
                                    .width = kW,
                                    .height = kH,
                                    .palette = nullptr},
                                   problem);
    EXPECT_NE(writer, nullptr) << problem;
    return writer;
}

// A frame of one colour for its number, with something else past the clip's width.
std::vector<std::uint32_t> Frame(int number) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kStride) * kH, 0x00FF00FFu);
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x)
            pixels[static_cast<std::size_t>(y) * kStride + x] = 0x00010203u * (number + 1);
    }
    return pixels;
}

TEST(EncodingThreadTest, FramesArriveInOrderCutToTheClipsWidth) {
    TempFolder folder;
    std::string pattern;
    EncodingThread encoder(NumberedFrames(folder, pattern), kW, kH, 2);
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(encoder.Push(Frame(i).data(), kStride, i));
    std::string problem;
    ASSERT_TRUE(encoder.Finish(6, problem)) << problem;
    EXPECT_EQ(encoder.Encoded(), 6);
    const ReadBack back = ReadClipBack(pattern, 6);
    ASSERT_EQ(back.frames, 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(back.kept[i], std::vector<std::uint32_t>(kW * kH, 0x00010203u * (i + 1)))
            << "frame " << i;
    }
}

TEST(EncodingThreadTest, FramesOfferedToAFullQueueAreCountedNotLost) {
    TempFolder folder;
    std::string pattern;
    EncodingThread encoder(NumberedFrames(folder, pattern), kW, kH, 1);
    const std::vector<std::uint32_t> frame = Frame(0);
    int taken = 0;
    for (int i = 0; i < 200; ++i) taken += encoder.TryPush(frame.data(), kStride, i) ? 1 : 0;
    std::string problem;
    ASSERT_TRUE(encoder.Finish(200, problem)) << problem;
    EXPECT_EQ(taken + encoder.Skipped(), 200);
    EXPECT_EQ(encoder.Encoded(), taken);
    EXPECT_EQ(ReadClipBack(pattern).frames, taken);
}

TEST(EncodingThreadTest, AnAbandonedClipLeavesNothing) {
    TempFolder folder;
    std::string pattern;
    {
        EncodingThread encoder(NumberedFrames(folder, pattern), kW, kH, 2);
        ASSERT_TRUE(encoder.Push(Frame(0).data(), kStride, 0));
        ASSERT_TRUE(encoder.Push(Frame(1).data(), kStride, 1));
    }
    EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

}  // namespace
