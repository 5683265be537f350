// The kinds of clip a file name asks for, by its extension: container, codec and what each
// needs of the frame size.
#pragma once

#include <string>

// Frames a second a clip may have, at most.
inline constexpr int kMaxClipFps = 120;
// Frame sizes a clip may have, whoever asks (the command line, the settings' window size, the
// viewer's display): checked before anything of the frame's size is made.
inline constexpr int kMinClipSide = 16;
inline constexpr int kMaxClipWidth = 7680;
inline constexpr int kMaxClipHeight = 4320;

struct ClipFormat {
    const char* extension;  // ".mp4", lower case
    const char* muxer;      // FFmpeg's container name
    const char* encoder;    // FFmpeg's encoder name
    bool evenSize;          // chroma halved both ways: width and height must be even
    bool numbered;          // a sequence of files, the name holding a %d-style pattern
    bool palette;           // one palette for the whole clip, made before the frames are written
    // The container's clock where it is coarse, in ticks a second (0: the frames' own), and
    // its shortest frame in those ticks: WebM and WebP count milliseconds, a GIF hundredths,
    // and players show a GIF's frame of one hundredth for a tenth of a second.
    int clockRate;
    int shortestFrame;
};

// The format for the file's extension (any case); nullptr when it is none of ours.
const ClipFormat* FormatForPath(const std::string& path);
// What is wrong with a clip of width x height in this format ("size 99999x74999 is outside
// 16x16 to 7680x4320"), or nothing.
std::string ClipSizeProblem(int width, int height, const ClipFormat& format);
// The name's n-th free form, n from 2: "clip-2.mp4", "plashwell-1-2-%04d.png".
std::string NthName(const std::string& path, int n);
// The extensions offered, for messages: ".mp4, .webm, .gif, .webp, .png".
std::string FormatList();
// The name of frame number (counted from 1) of a numbered sequence: the pattern with its %d
// (or %0Nd) filled in; the name itself when it holds no pattern.
std::string NumberedName(const std::string& pattern, int number);
// True when the name holds exactly one %d or %0Nd and no other % sequence but %%.
bool HasFramePattern(const std::string& name);
