// The palette graph: buffer -> split -> palettegen / paletteuse -> buffersink.
#include "media/palette_filter.h"

#include <cstdio>

extern "C" {
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
}

namespace {

// One palette for the clip, dithered with an error-diffusion pattern that keeps gradients
// smooth; the picture is opaque, so no colour is given up to transparency.
constexpr const char* kGraph =
    "split[frames][stats];[stats]palettegen=reserve_transparent=0:stats_mode=full[palette];"
    "[frames][palette]paletteuse=dither=bayer:bayer_scale=3:diff_mode=rectangle";

}  // namespace

struct PaletteFilter::Graph {
    AVFilterGraph* graph = nullptr;
    AVFilterContext* source = nullptr;
    AVFilterContext* sink = nullptr;
    AVFrame* out = av_frame_alloc();

    ~Graph() {
        av_frame_free(&out);
        avfilter_graph_free(&graph);
    }
};

PaletteFilter::PaletteFilter(std::unique_ptr<Graph> graph) : graph_(std::move(graph)) {}
PaletteFilter::~PaletteFilter() = default;

std::unique_ptr<PaletteFilter> PaletteFilter::Make(int width, int height, int fps,
                                                   std::string& problem) {
    auto g = std::make_unique<Graph>();
    g->graph = avfilter_graph_alloc();
    if (g->graph == nullptr || g->out == nullptr) {
        problem = "out of memory";
        return nullptr;
    }
    char args[160];
    std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/%d:pixel_aspect=1/1",
                  width, height, static_cast<int>(AV_PIX_FMT_BGRA), fps);
    AVFilterInOut* inputs = avfilter_inout_alloc();
    AVFilterInOut* outputs = avfilter_inout_alloc();
    bool built = inputs != nullptr && outputs != nullptr &&
                 avfilter_graph_create_filter(&g->source, avfilter_get_by_name("buffer"), "in",
                                              args, nullptr, g->graph) >= 0 &&
                 avfilter_graph_create_filter(&g->sink, avfilter_get_by_name("buffersink"), "out",
                                              nullptr, nullptr, g->graph) >= 0;
    if (built) {
        outputs->name = av_strdup("in");
        outputs->filter_ctx = g->source;
        inputs->name = av_strdup("out");
        inputs->filter_ctx = g->sink;
        built = avfilter_graph_parse_ptr(g->graph, kGraph, &inputs, &outputs, nullptr) >= 0 &&
                avfilter_graph_config(g->graph, nullptr) >= 0;
    }
    avfilter_inout_free(&inputs);
    avfilter_inout_free(&outputs);
    if (!built) {
        problem = "cannot set up the GIF palette filters";
        return nullptr;
    }
    return std::unique_ptr<PaletteFilter>(new PaletteFilter(std::move(g)));
}

bool PaletteFilter::Push(AVFrame* frame) {
    return av_buffersrc_add_frame_flags(graph_->source, frame, AV_BUFFERSRC_FLAG_KEEP_REF) >= 0;
}

AVFrame* PaletteFilter::Pull() {
    av_frame_unref(graph_->out);
    return av_buffersink_get_frame(graph_->sink, graph_->out) >= 0 ? graph_->out : nullptr;
}
