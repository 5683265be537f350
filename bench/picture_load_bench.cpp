// Loading a 48 M-pixel photo (8000 x 6000 JPEG) into the picture bitmap: time, and peak memory
// measured in a child process beside the bound of picture plus file plus 64 MB.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <sys/stat.h>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/picture_files.h"
#include "tests/support/peak_memory.h"

namespace {

constexpr int kPhotoW = 8000;
constexpr int kPhotoH = 6000;

// A photo-like picture: smooth light with fine detail over it, so the file has a photo's size.
std::string MakePhoto() {
    const std::string path = "/tmp/plash_bench_photo_" + std::to_string(getpid()) + ".jpg";
    BitmapHandle bitmap = NewBitmap(kPhotoW, kPhotoH);
    AttachSurface(bitmap);
    PixelSnapshot pixels = PixelSnapshot::Make(kPhotoW, kPhotoH);
    std::uint32_t noise = 12345;
    for (int y = 0; y < kPhotoH; ++y) {
        for (int x = 0; x < kPhotoW; ++x) {
            noise = noise * 1103515245u + 12345u;
            const std::uint32_t grain = (noise >> 16) & 0x1F;
            const std::uint32_t r = (x * 200 / kPhotoW + grain) & 0xFF;
            const std::uint32_t g = (y * 200 / kPhotoH + grain) & 0xFF;
            const std::uint32_t b = ((x + y) % 256 / 2 + grain) & 0xFF;
            pixels.Pixels()[static_cast<std::size_t>(y) * kPhotoW + x] = r << 16 | g << 8 | b;
        }
    }
    SetBits(pixels);
    SavePictureFile(bitmap, path);
    DeleteBitmap(bitmap);
    return path;
}

void BM_LoadPhoto48M(benchmark::State& state) {
    const std::string path = MakePhoto();
    struct stat info {};
    stat(path.c_str(), &info);
    for (auto _ : state) {
        BitmapHandle bitmap = LoadPictureFile(path);
        if (bitmap == nullptr) state.SkipWithError("the photo did not load");
        DeleteBitmap(bitmap);
    }
    const ChildRun run = RunInChild([&path]() -> std::int64_t {
        BitmapHandle bitmap = LoadPictureFile(path);
        DeleteBitmap(bitmap);
        return bitmap != nullptr;
    });
    const double mb = 1024.0 * 1024.0;
    state.counters["file_MB"] = static_cast<double>(info.st_size) / mb;
    state.counters["peak_MB"] = static_cast<double>(run.peakGrowth) / mb;
    state.counters["bound_MB"] =
        (4.0 * kPhotoW * kPhotoH + static_cast<double>(info.st_size)) / mb + 64.0;
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadPhoto48M)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
