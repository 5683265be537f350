// The GIF's colours: one palette made from every frame of the clip, then each frame dithered
// to it, through FFmpeg's palettegen and paletteuse filters.
#pragma once

#include <memory>
#include <string>

struct AVFrame;

class PaletteFilter {
  public:
    // For BGRA frames of this size at this rate; nullptr and the problem when the graph cannot
    // be built.
    static std::unique_ptr<PaletteFilter> Make(int width, int height, int fps,
                                               std::string& problem);
    ~PaletteFilter();
    PaletteFilter(const PaletteFilter&) = delete;
    PaletteFilter& operator=(const PaletteFilter&) = delete;

    // Hands a frame in (nullptr: the clip is over). The palette exists only once every frame
    // is in, so the frames come out after the last one.
    bool Push(AVFrame* frame);
    // The next frame in the palette's colours, owned by the filter until the next call;
    // nullptr when none is ready.
    AVFrame* Pull();

  private:
    struct Graph;
    explicit PaletteFilter(std::unique_ptr<Graph> graph);
    std::unique_ptr<Graph> graph_;
};
