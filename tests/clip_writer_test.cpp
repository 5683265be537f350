// Clips written frame by frame: an animated WebP holds every frame with the length its times
// gave it, each written as it comes.
#include "media/clip_writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/clip_reading.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kW = 48;
constexpr int kH = 32;

TEST(ClipWriterTest, AWebpHoldsEveryFrameForTheTimeItWasShown) {
    TempFolder folder;
    const std::string path = folder.File("clip.webp");
    std::string problem;
    // Frames stamped in milliseconds, as the viewer stamps them by when they were shown.
    auto writer = ClipWriter::Open({.path = path,
                                    .format = FormatForPath(path),
                                    .width = kW,
                                    .height = kH,
                                    .fps = 25,
                                    .rate = 1000,
                                    .palette = nullptr},
                                   problem);
    ASSERT_NE(writer, nullptr) << problem;
    const std::vector<std::int64_t> times = {0, 30, 100, 170, 175};
    for (std::size_t i = 0; i < times.size(); ++i) {
        // Each frame another colour, so none can stand for the one before.
        const std::vector<std::uint32_t> pixels(kW * kH,
                                                0x00302010u * static_cast<std::uint32_t>(i + 1));
        ASSERT_TRUE(writer->AddFrame(pixels.data(), kW, times[i])) << writer->Problem();
    }
    ASSERT_TRUE(writer->Finish(250, problem)) << problem;

    const WebpAnimation animation = ReadWebpAnimation(path);
    EXPECT_EQ(animation.width, kW);
    EXPECT_EQ(animation.height, kH);
    EXPECT_EQ(animation.durations, (std::vector<int>{30, 70, 70, 5, 75}));
    EXPECT_EQ(animation.loops, 0);
}

}  // namespace
