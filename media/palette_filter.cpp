// The palette graphs: buffer sources for the frames and the palette, one buffersink.
#include "media/palette_filter.h"

#include <malloc.h>

#include <cstdio>
#include <utility>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

namespace {

// Blocks from this size on are mapped on their own and given back to the system when freed.
constexpr int kOwnMappingBytes = 4 << 20;

// Each instance wraps one FFmpeg filter graph that turns pushed BGRA frames into palettes or
// dithered pictures. Make creates the buffer sources and the sink, links them to the description
// by label, configures the graph and, when given a palette, feeds it in full before any frame.
// After that the caller alternates Push and Pull, ending with a null Push so that filters waiting
// for the end of the clip can deliver.
std::string SourceArguments(int width, int height, int fps) {
    char args[160];
    // A time base of 1/fps makes timestamps count frames: at 25 fps, timestamp 50 is second 2.
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1",
                  width, height, static_cast<int>(AV_PIX_FMT_BGRA), fps);
    return args;
}

}  // namespace

ClipPalette::~ClipPalette() {
    av_frame_free(&frame);
}

// Owns the graph and the output frame; the three contexts belong to the graph and go with it, so
// they are not freed separately.
struct PaletteFilter::Graph {
    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* paletteSource = nullptr;
    AVFilterContext* sink = nullptr;
    AVFrame* out = av_frame_alloc();

    ~Graph() {
        av_frame_free(&out);
        avfilter_graph_free(&graph);
    }
};

PaletteFilter::PaletteFilter(std::unique_ptr<Graph> graph) : graph_(std::move(graph)) {}
// Defaulted here, where Graph is complete, because unique_ptr needs its destructor.
PaletteFilter::~PaletteFilter() = default;

std::unique_ptr<PaletteFilter> PaletteFilter::Make(const char* description, int width, int height,
                                                   int fps, const ClipPalette* palette,
                                                   std::string& problem) {
    // The C library raises the size it maps blocks from on its own each time such a block is
    // freed; the filters' frame-sized buffers then come from a heap that keeps its highest
    // mark, about 80 MB more for a 4K clip. A fixed size gives them back.
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    auto g = std::make_unique<Graph>();
    g->graph = avfilter_graph_alloc();
    if (g->graph == nullptr || g->out == nullptr) {
        problem = "out of memory";
        return nullptr;
    }
    const AVFilter* buffer = avfilter_get_by_name("buffer");
    bool built = avfilter_graph_create_filter(&g->source, buffer, "in",
                                              SourceArguments(width, height, fps).c_str(), nullptr,
                                              g->graph) >= 0 &&
                 avfilter_graph_create_filter(&g->sink, avfilter_get_by_name("buffersink"), "out",
                                              nullptr, nullptr, g->graph) >= 0;
    if (built && palette != nullptr) {
        built = avfilter_graph_create_filter(
                    &g->paletteSource, buffer, "palette",
                    SourceArguments(palette->frame->width, palette->frame->height, fps).c_str(),
                    nullptr, g->graph) >= 0;
    }
    // The graph's open ends, named as the description names them.
    AVFilterInOut* inputs = avfilter_inout_alloc();
    AVFilterInOut* outputs = avfilter_inout_alloc();
    AVFilterInOut* paletteOutput = palette != nullptr ? avfilter_inout_alloc() : nullptr;
    built = built && inputs != nullptr && outputs != nullptr &&
            (palette == nullptr || paletteOutput != nullptr);
    if (built) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = g->source;
        if (paletteOutput != nullptr) {
            paletteOutput->name = av_strdup("palette");
            paletteOutput->filter_ctx = g->paletteSource;
            outputs->next = std::exchange(paletteOutput, nullptr);
        }
        inputs->name = av_strdup("out");
        inputs->filter_ctx = g->sink;
        built = avfilter_graph_parse_ptr(g->graph, description, &inputs, &outputs, nullptr) >= 0 &&
                avfilter_graph_config(g->graph, nullptr) >= 0;
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    avfilter_inout_free(&paletteOutput);
    if (built && palette != nullptr) {
        built = av_buffersrc_add_frame_flags(g->paletteSource, palette->frame,
                                             AV_BUFFERSRC_FLAG_KEEP_REF) >= 0 &&
                av_buffersrc_add_frame(g->paletteSource, nullptr) >= 0;
    }
    if (!built) {
        problem = "cannot set up the GIF palette filters";
        return nullptr;
    }
    return std::unique_ptr<PaletteFilter>(new PaletteFilter(std::move(g)));
}

bool PaletteFilter::Push(AVFrame* frame) {
    // Run through the graph at once: otherwise frames wait at its entrance until something
    // asks for output, which the palette's sampling does only at the end.
    return av_buffersrc_add_frame_flags(graph_->source, frame,
                                        AV_BUFFERSRC_FLAG_KEEP_REF | AV_BUFFERSRC_FLAG_PUSH) >= 0;
}

AVFrame* PaletteFilter::Pull() {
    // Drops the previous picture's buffers before the frame is reused, which is why a returned
    // frame lasts only until the next call.
    av_frame_unref(graph_->out);
    return av_buffersink_get_frame(graph_->sink, graph_->out) >= 0 ? graph_->out : nullptr;
}
