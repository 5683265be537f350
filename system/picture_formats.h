// The picture formats the viewers open, one row each: the open dialog, the folder walk, the
// usage text, the decoder (which tells a file's format by its signature) and the fuzz target
// read them, and tests hold the loader, the desktop entries, the man pages and the help page to
// them, so a new format is one row.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct PictureFormat {
    const char* name;      // as texts name it: "JPEG"; in lower case, its image reader's name
    const char* ending;    // of its files' names, lower case, without the dot: "jpg"
    const char* mimeType;  // as desktop entries list it: "image/jpeg"
    // The bytes its files start with, any of them (the second empty when there is one).
    std::array<std::string_view, 2> signatures;
};

// In the order texts list them; the compact build opens the first alone.
inline constexpr std::array<PictureFormat, 4> kPictureFormats{{
    {"BMP", "bmp", "image/bmp", {"BM"}},
    {"JPEG", "jpg", "image/jpeg", {"\xFF\xD8\xFF"}},
    {"PNG", "png", "image/png", {"\x89PNG\r\n\x1A\n"}},
    {"GIF", "gif", "image/gif", {"GIF87a", "GIF89a"}},
}};

// Every format, or the compact build's Windows bitmaps only.
std::span<const PictureFormat> PictureFormatsOf(bool allFormats);
// "BMP, JPEG, PNG and GIF" with lastJoin "and"; "BMP" for one format.
std::string PictureFormatNames(std::span<const PictureFormat> formats, const std::string& lastJoin);
// "*.bmp", "*.jpg" ...: the patterns of the formats' files, in order.
std::vector<std::string> PicturePatterns(std::span<const PictureFormat> formats);
// The format whose signature the file's bytes start with, or nullptr.
const PictureFormat* PictureFormatOfContent(std::string_view bytes);
// True when the file name ends in "." and one of the formats' endings, whatever the case.
bool HasPictureEnding(const std::string& name, std::span<const PictureFormat> formats);
