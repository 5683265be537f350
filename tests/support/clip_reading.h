// Reading a written clip back with libavformat and libavcodec, as a player would, and the
// loop counts that the containers of animations keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ReadBack {
    bool played = false;  // opened and decoded to the end without an error
    int width = 0;
    int height = 0;
    int frames = 0;
    double seconds = 0;  // from the first frame shown to the last one's end
    std::vector<std::vector<std::uint32_t>> kept;  // the first frames, 0x00RRGGBB
};

// Decodes the whole clip (a numbered sequence through its %d pattern), keeping the first
// keep frames' pixels.
ReadBack ReadClipBack(const std::string& path, int keep = 0);

// The GIF's NETSCAPE2.0 loop count (0: for ever); nothing when the file has none.
std::optional<int> GifLoopCount(const std::string& path);

// FFmpeg has no decoder for animated WebP, so its container is read: canvas, frames, loops.
struct WebpAnimation {
    int width = 0;
    int height = 0;
    int frames = 0;
    int milliseconds = 0;
    std::vector<int> durations;  // each frame's, in milliseconds
    std::optional<int> loops;    // from the ANIM chunk; 0: for ever
};
WebpAnimation ReadWebpAnimation(const std::string& path);

// Peak signal-to-noise ratio of b against a over the three colours, in dB; infinite when equal.
double Psnr(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
