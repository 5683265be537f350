// The kinds of clip a file name asks for, by its extension: container, codec and what each
// needs of the frame size.
#pragma once

#include <string>

// Frames a second a clip may have, at most.
inline constexpr int kMaxClipFps = 120;

struct ClipFormat {
    const char* extension;  // ".mp4", lower case
    const char* muxer;      // FFmpeg's container name
    const char* encoder;    // FFmpeg's encoder name
    bool evenSize;          // chroma halved both ways: width and height must be even
    bool numbered;          // a sequence of files, the name holding a %d-style pattern
    bool palette;           // one palette for the whole clip, made before the frames are written
};

// The format for the file's extension (any case); nullptr when it is none of ours.
const ClipFormat* FormatForPath(const std::string& path);
// The extensions offered, for messages: ".mp4, .webm, .gif, .webp, .png".
std::string FormatList();
// The name of frame number (counted from 1) of a numbered sequence: the pattern with its %d
// (or %0Nd) filled in; the name itself when it holds no pattern.
std::string NumberedName(const std::string& pattern, int number);
// True when the name holds exactly one %d or %0Nd and no other % sequence but %%.
bool HasFramePattern(const std::string& name);
