// Loading pictures into the picture bitmap: the largest pictures of their kind (a 48 M-pixel photo,
// 8000 x 6000, as a sequential JPEG and as progressive ones at 4:2:0 and 4:4:4, and a 16-bit
// 8192 x 8192 PNG) with the viewer's peak memory and the decoder's beside the bound of picture
// plus file plus 64 MB; and a 24 M-pixel photo and a 4000 x 3000 PNG each loaded in the decoder
// program and in this process side by side, with the share of each of the decoder's steps; and
// the hostile JPEGs of the test corpus that once cost the decoder much.
#include <benchmark/benchmark.h>

#include <poll.h>
#include <unistd.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pictures/decoder_child.h"
#include "pictures/picture_requests.h"
#include "pictures/warm_decoder.h"
#include "platform/picture_files.h"
#include "tests/support/peak_memory.h"
#include "tests/support/picture_writing.h"

namespace {

struct BenchPicture {
    const char* ending;
    int w;
    int h;
};
// A 24 M-pixel photo, and a 4000 x 3000 PNG.
constexpr BenchPicture kSideBySide[] = {{".jpg", 6000, 4000}, {".png", 4000, 3000}};

// A photo written by Qt's writers, as the viewer's own Copy and recordings write them.
std::string MakePhoto(const BenchPicture& picture) {
    const std::string path = "/tmp/plash_bench_photo_" + std::to_string(getpid()) + "_" +
                             std::to_string(picture.w) + picture.ending;
    const int w = picture.w;
    const int h = picture.h;
    BitmapHandle bitmap = NewBitmap(w, h);
    AttachSurface(bitmap);
    PixelSnapshot pixels = PixelSnapshot::Make(w, h);
    const std::vector<std::uint32_t> photo = PhotoPixels(w, h);
    std::copy(photo.begin(), photo.end(), pixels.Pixels());
    SetBits(pixels);
    SavePictureFile(bitmap, path);
    DeleteBitmap(bitmap);
    return path;
}

// The largest pictures, each written once as its own kind of file.
struct LargePicture {
    const char* name;
    int w;
    int h;
    bool png16;
    JpegKind kind;
};
constexpr LargePicture kLargePictures[] = {
    {"sequential_jpeg", 8000, 6000, false, {JpegColours::Colour, 2, 2, false}},
    {"progressive_420", 8000, 6000, false, {JpegColours::Colour, 2, 2, true}},
    {"progressive_444", 8000, 6000, false, {JpegColours::Colour, 1, 1, true}},
    {"png_16bit", 8192, 8192, true, {}},
};

std::string MakeLargePicture(const LargePicture& picture) {
    const std::string path = "/tmp/plash_bench_" + std::to_string(getpid()) + "_" + picture.name +
                             (picture.png16 ? ".png" : ".jpg");
    const std::vector<std::uint32_t> pixels = PhotoPixels(picture.w, picture.h);
    const bool written = picture.png16
                             ? WritePng16(path, pixels, picture.w, picture.h)
                             : WriteJpeg(path, pixels, picture.w, picture.h, picture.kind);
    return written ? path : std::string();
}

// picture: the index in kLargePictures. The time is one load; the viewer's peak (its growth) and
// the decoder's (the largest child the viewer waited for) come from one more load in a forked
// process, with the width the picture was decoded at.
void BM_LoadLargePicture(benchmark::State& state) {
    const LargePicture& picture = kLargePictures[state.range(0)];
    const std::string path = MakeLargePicture(picture);
    if (path.empty()) {
        state.SkipWithError("the picture could not be written");
        return;
    }
    struct stat info {};
    stat(path.c_str(), &info);
    for (auto _ : state) {
        BitmapHandle bitmap = LoadPictureFile(path);
        if (bitmap == nullptr) state.SkipWithError("the picture did not load");
        DeleteBitmap(bitmap);
    }
    // The block the loads above kept goes, so the viewer's peak counts the picture's own.
    DropSpareBlock();
    const ChildRun run = RunInChild([&path]() -> std::int64_t {
        BitmapHandle bitmap = LoadPictureFile(path);
        if (bitmap == nullptr) return -1;
        AttachSurface(bitmap);
        const std::int64_t decodedWidth = GetCanvasSize().width;
        DeleteBitmap(bitmap);
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        return std::int64_t{children.ru_maxrss} * 1024 << 16 | decodedWidth;
    });
    const double mb = 1024.0 * 1024.0;
    state.counters["file_MB"] = static_cast<double>(info.st_size) / mb;
    state.counters["viewer_peak_MB"] = static_cast<double>(run.peakGrowth) / mb;
    state.counters["decoder_peak_MB"] = static_cast<double>(run.result >> 16) / mb;
    state.counters["decoded_w"] = static_cast<double>(run.result & 0xFFFF);
    state.counters["bound_MB"] =
        static_cast<double>(PictureMemoryBound(picture.w, picture.h, info.st_size)) / mb;
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadLargePicture)
    ->DenseRange(0, std::size(kLargePictures) - 1)
    ->ArgName("picture")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Hostile files of the test corpus that once cost the decoder much: the time of one load, and
// the decoder's peak from one more load in a forked process.
constexpr const char* kHostilePictures[] = {
    "arithmetic-progressive-claims-16384x16000.jpg",
    "arithmetic-100-scans-claim-16384x16000.jpg",
};

void BM_LoadHostilePicture(benchmark::State& state) {
    const std::string path = (std::filesystem::path(__FILE__).parent_path().parent_path() /
                              "tests" / "data" / "pictures" / kHostilePictures[state.range(0)])
                                 .string();
    state.SetLabel(kHostilePictures[state.range(0)]);
    for (auto _ : state) {
        BitmapHandle bitmap = LoadPictureFile(path);
        DeleteBitmap(bitmap);
    }
    DropSpareBlock();
    const ChildRun run = RunInChild([&path]() -> std::int64_t {
        BitmapHandle bitmap = LoadPictureFile(path);
        const bool shown = bitmap != nullptr;
        DeleteBitmap(bitmap);
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        return std::int64_t{children.ru_maxrss} * 1024 << 1 | (shown ? 1 : 0);
    });
    state.counters["decoder_peak_MB"] = static_cast<double>(run.result >> 1) / (1024.0 * 1024.0);
    state.counters["shown"] = static_cast<double>(run.result & 1);
}
BENCHMARK(BM_LoadHostilePicture)
    ->DenseRange(0, std::size(kHostilePictures) - 1)
    ->ArgName("file")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The decoder's steps as the benchmark reports them, in the order of a load.
struct DecoderStep {
    const char* name;
    std::int64_t DecoderSteps::*time;
};
constexpr DecoderStep kDecoderStepNames[] = {
    {"spawn", &DecoderSteps::spawn},       {"start", &DecoderSteps::start},
    {"readers", &DecoderSteps::readers},   {"sandbox", &DecoderSteps::sandbox},
    {"handover", &DecoderSteps::handover}, {"next", &DecoderSteps::next},
    {"read", &DecoderSteps::read},         {"block", &DecoderSteps::block},
    {"decode", &DecoderSteps::decode},     {"exit", &DecoderSteps::exit},
    {"map", &DecoderSteps::map},           {"pages", &DecoderSteps::pages},
};

// One load as the viewer does it, and the viewer reading the picture once (as its layout does
// when it scales it), so pages the decoder filled are counted where they are first touched.
// picture: the index in kSideBySide; child: 0 in this process, 1 in the decoder program as
// from the second picture on (a decoder waiting, the last picture's block kept), 2 as for the
// first picture (a decoder started ahead, no block kept), 3 with neither (its spawn counted),
// 4 as 1 but asked for as the viewer asks, off the calling thread, and taken once its
// descriptor says it is there.
// What a first picture finds is set up with the clock stopped: letting the last block go is
// no part of a load.
// The picture asked for off this thread, waited for on its descriptor as the viewer's message
// loop waits, and taken.
BitmapHandle AskedPicture(const std::string& path) {
    RequestDecode(path, PictureKinds::All);
    pollfd ready{DecodeReadyDescriptor(), POLLIN, 0};
    while (::poll(&ready, 1, -1) < 0 && errno == EINTR) {
    }
    DecodedBlock block;
    std::string problem;
    if (!TakeDecoded(block, problem) || block.pixels == nullptr) return nullptr;
    return BitmapFromBlock(block);
}

void BM_LoadSideBySide(benchmark::State& state) {
    const BenchPicture& picture = kSideBySide[state.range(0)];
    const bool inChild = state.range(1) != 0;
    const bool noBlock = state.range(1) == 2 || state.range(1) == 3;
    const bool warm = state.range(1) != 3;
    const bool asked = state.range(1) == 4;
    const std::string path = MakePhoto(picture);
    DecoderSteps total;
    std::chrono::nanoseconds loading{0};
    std::chrono::nanoseconds reading{0};
    for (auto _ : state) {
        if (noBlock) {
            state.PauseTiming();
            StopWarmDecoder();
            DropSpareBlock();
            if (warm) {
                StartWarmDecoder(DecoderProgram(), PictureKinds::All);
                // Time to be waiting in its sandbox, which takes it some 15 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        BitmapHandle bitmap = asked     ? AskedPicture(path)
                              : inChild ? LoadPictureFile(path)
                                        : LoadPictureFileHere(path, PictureKinds::All);
        if (bitmap == nullptr) {
            state.SkipWithError("the picture did not load");
            break;
        }
        const auto loaded = std::chrono::steady_clock::now();
        AttachSurface(bitmap);
        benchmark::DoNotOptimize(GetBits().Pixels()[0]);
        DeleteBitmap(bitmap);
        loading += loaded - start;
        reading += std::chrono::steady_clock::now() - loaded;
        for (const DecoderStep& step : kDecoderStepNames)
            total.*step.time += LastDecoderSteps().*step.time;
    }
    std::remove(path.c_str());
    // The load itself, and the viewer's one reading of the picture (and its release).
    const double perLoad = 1e6 * static_cast<double>(state.iterations());
    state.counters["load_ms"] = static_cast<double>(loading.count()) / perLoad;
    state.counters["read_picture_ms"] = static_cast<double>(reading.count()) / perLoad;
    if (!inChild) return;
    // Each step of the decoder's load in milliseconds a load; spawn to sandbox were done ahead.
    for (const DecoderStep& step : kDecoderStepNames) {
        state.counters[std::string(step.name) + "_ms"] =
            static_cast<double>(total.*step.time) / perLoad;
    }
}
BENCHMARK(BM_LoadSideBySide)
    ->ArgsProduct({{0, 1}, {0, 1, 2, 3, 4}})
    ->ArgNames({"picture", "child"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();

}  // namespace
