// Inside the media library: FFmpeg's filter graphs for the GIF's palette, fed BGRA frames.
#pragma once

#include <memory>
#include <string>

struct AVFrame;

// A palette palettegen made: 16 x 16 BGRA.
struct ClipPalette {
    AVFrame* frame = nullptr;
    ~ClipPalette();
};

// Makes one palette from all frames pushed (palettegen).
inline constexpr const char* kSampleGraph = "palettegen=reserve_transparent=0:stats_mode=full";
// Dithers each frame to the palette pushed into its second input (paletteuse): an ordered
// pattern, redrawn only where the picture changed, so still water stays still.
inline constexpr const char* kDitherGraph =
    "[in][palette]paletteuse=dither=bayer:bayer_scale=3:diff_mode=rectangle";
// Both in one graph, for a clip that cannot be rendered twice: every frame waits in the graph
// until the last is in, and the palette made.
inline constexpr const char* kSampleAndDitherGraph =
    "split[in][stats];[stats]palettegen=reserve_transparent=0:stats_mode=full[palette];"
    "[in][palette]paletteuse=dither=bayer:bayer_scale=3:diff_mode=rectangle";

class PaletteFilter {
  public:
    // The graph with its input "in" for BGRA frames of this size and rate and, when a palette
    // is given, an input "palette" that is fed it at once. nullptr and the problem when it
    // cannot be built.
    static std::unique_ptr<PaletteFilter> Make(const char* graph, int width, int height, int fps,
                                               const ClipPalette* palette, std::string& problem);
    ~PaletteFilter();
    PaletteFilter(const PaletteFilter&) = delete;
    PaletteFilter& operator=(const PaletteFilter&) = delete;

    // Hands a frame in (nullptr: the clip is over).
    bool Push(AVFrame* frame);
    // The next frame out, owned by the filter until the next call; nullptr when none is ready.
    AVFrame* Pull();

  private:
    struct Graph;
    explicit PaletteFilter(std::unique_ptr<Graph> graph);
    std::unique_ptr<Graph> graph_;
};
