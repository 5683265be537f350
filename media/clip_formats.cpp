// The table of clip formats and the numbered names of a frame sequence.
#include "media/clip_formats.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>

namespace {

constexpr ClipFormat kFormats[] = {
    {".mp4", "mp4", "libx264", true, false, false, 0, 0},
    {".webm", "webm", "libvpx-vp9", true, false, false, 1000, 1},
    {".gif", "gif", "gif", false, false, true, 100, 2},
    {".webp", "webp", "libwebp_anim", false, false, false, 1000, 1},
    {".png", "image2", "png", false, true, false, 0, 0},
};

std::string Lower(std::string text) {
    // tolower is undefined for negative values, which plain char can give for UTF-8 bytes, hence
    // the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Where the pattern's %d or %0Nd starts and ends; npos when it has none or more than one.
struct PatternSpan {
    std::size_t begin = std::string::npos;
    std::size_t end = std::string::npos;
    int width = 0;
};

// Any other % sequence rejects the name at once; a second pattern shows only in the final count.
// "shot%03d.png" gives begin 4, end 8 and width 3.
PatternSpan FindPattern(const std::string& name) {
    PatternSpan found;
    int count = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '%') continue;
        if (i + 1 < name.size() && name[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int width = 0;
        // The bound on width keeps a long run of digits from overflowing the int.
        while (j < name.size() && std::isdigit(static_cast<unsigned char>(name[j])) != 0 &&
               width < 100) {
            width = width * 10 + (name[j] - '0');
            ++j;
        }
        if (j >= name.size() || name[j] != 'd') return {};
        found = {i, j + 1, width};
        ++count;
        i = j;
    }
    return count == 1 ? found : PatternSpan{};
}

}  // namespace

const ClipFormat* FormatForPath(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory: "/clips.v2/out" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    const std::string extension = Lower(path.substr(dot));
    for (const ClipFormat& format : kFormats)
        if (extension == format.extension) return &format;
    return nullptr;
}

std::string ClipSizeProblem(int width, int height, const ClipFormat& format) {
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (width < kMinClipSide || height < kMinClipSide || width > kMaxClipWidth ||
        height > kMaxClipHeight) {
        return "size " + size + " is outside " + std::to_string(kMinClipSide) + "x" +
               std::to_string(kMinClipSide) + " to " + std::to_string(kMaxClipWidth) + "x" +
               std::to_string(kMaxClipHeight);
    }
    if (format.evenSize && (width % 2 != 0 || height % 2 != 0))
        return "size " + size + " must be even for " + format.extension;
    return {};
}

std::string NthName(const std::string& path, int n) {
    std::string mark(1, '-');
    mark += std::to_string(n);
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // A sequence's number stays last: the mark goes before "-%04d" (or "%04d").
    std::size_t at = FindPattern(path).begin;
    if (at != std::string::npos && at > nameStart && path[at - 1] == '-') --at;
    if (at == std::string::npos) {
        at = path.find_last_of('.');
        if (at == std::string::npos || at < nameStart) at = path.size();
    }
    std::string name = path;
    name.insert(at, mark);
    return name;
}

std::string FormatList() {
    std::string list;
    for (const ClipFormat& format : kFormats) {
        if (!list.empty()) list += ", ";
        list += format.extension;
    }
    return list;
}

bool HasFramePattern(const std::string& name) {
    return FindPattern(name).begin != std::string::npos;
}

std::string NumberedName(const std::string& pattern, int number) {
    const PatternSpan span = FindPattern(pattern);
    if (span.begin == std::string::npos) return pattern;
    char digits[128];
    // Width 3 turns 7 into "007"; width 0, from a plain %d, gives "7".
    std::snprintf(digits, sizeof digits, "%0*d", span.width, number);
    // "%%" stands for one "%" in the names FFmpeg writes.
    auto unescaped = [](const std::string& part) {
        std::string text;
        for (std::size_t i = 0; i < part.size(); ++i) {
            text += part[i];
            if (part[i] == '%' && i + 1 < part.size() && part[i + 1] == '%') ++i;
        }
        return text;
    };
    const std::string name =
        unescaped(pattern.substr(0, span.begin)) + digits + unescaped(pattern.substr(span.end));
    return name;
}
