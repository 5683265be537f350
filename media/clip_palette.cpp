// Sampling a clip's colours into one palette with palettegen.
#include "media/clip_palette.h"

#include "media/library_log.h"
#include "media/palette_filter.h"

extern "C" {
#include <libavutil/frame.h>
}

// Gathers the colours of a whole clip in a filter graph and takes a single palette frame out at
// the end. Make prepares one input frame and the graph, AddFrame copies each picture into that
// frame and pushes it, and Finish ends the graph's input and pulls the result. Frames must
// therefore all be added before Finish.
struct PaletteSampler::Sampling {
    std::unique_ptr<PaletteFilter> filter;
    AVFrame* input = av_frame_alloc();
    int width = 0;
    int height = 0;
    std::int64_t frames = 0;

    ~Sampling() { av_frame_free(&input); }
};

PaletteSampler::PaletteSampler(std::unique_ptr<Sampling> sampling)
    : sampling_(std::move(sampling)) {}
// Defaulted here because unique_ptr can delete Sampling only where the type is complete.
PaletteSampler::~PaletteSampler() = default;

std::unique_ptr<PaletteSampler> PaletteSampler::Make(int width, int height, int fps,
                                                     std::string& problem) {
    QuietLibraryLog();
    auto s = std::make_unique<Sampling>();
    s->width = width;
    s->height = height;
    if (s->input == nullptr) {
        problem = "out of memory";
        return nullptr;
    }
    s->input->format = AV_PIX_FMT_BGRA;
    s->input->width = width;
    s->input->height = height;
    if (av_frame_get_buffer(s->input, 0) < 0) {
        problem = "out of memory";
        return nullptr;
    }
    s->filter = PaletteFilter::Make(kSampleGraph, width, height, fps, nullptr, problem);
    if (s->filter == nullptr) return nullptr;
    return std::unique_ptr<PaletteSampler>(new PaletteSampler(std::move(s)));
}

bool PaletteSampler::AddFrame(const std::uint32_t* pixels, std::ptrdiff_t stride) {
    Sampling& s = *sampling_;
    // The graph may still hold a reference to the last frame's buffer; this gives the frame a
    // buffer of its own before it is overwritten.
    if (av_frame_make_writable(s.input) < 0) return false;
    for (int y = 0; y < s.height; ++y) {
        const std::uint32_t* row = pixels + y * stride;
        // linesize counts bytes and may include padding, while the caller's stride counts pixels.
        auto* to = reinterpret_cast<std::uint32_t*>(s.input->data[0] + y * s.input->linesize[0]);
        for (int x = 0; x < s.width; ++x) to[x] = row[x] | 0xFF000000u;  // opaque
    }
    s.input->pts = s.frames++;
    return s.filter->Push(s.input);
}

std::shared_ptr<const ClipPalette> PaletteSampler::Finish(std::string& problem) {
    Sampling& s = *sampling_;
    AVFrame* made = s.filter->Push(nullptr) ? s.filter->Pull() : nullptr;
    if (made == nullptr) {
        problem = "cannot make the GIF's palette";
        return nullptr;
    }
    auto palette = std::make_shared<ClipPalette>();
    // The clone holds its own reference to the picture data, so the palette can outlive the
    // sampler and its graph.
    palette->frame = av_frame_clone(made);
    if (palette->frame == nullptr) {
        problem = "out of memory";
        return nullptr;
    }
    return palette;
}
