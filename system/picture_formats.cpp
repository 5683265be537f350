// The picture formats' names, patterns and endings, read from their one table.
#include "system/picture_formats.h"

#include <algorithm>
#include <cctype>

namespace {

// Answers questions about names, patterns, endings and content from kPictureFormats. Callers pick
// a span with PictureFormatsOf and pass it on, and results keep the table's order. Content
// detection takes no span and searches the whole table, so it can report a format outside the
// caller's choice.
char Folded(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool EndsWithIgnoringCase(const std::string& name, const std::string& ending) {
    // The size test must come first: std::equal walks back over as many characters of name as
    // ending has.
    return name.size() >= ending.size() &&
           std::equal(ending.rbegin(), ending.rend(), name.rbegin(),
                      [](char e, char n) { return Folded(e) == Folded(n); });
}

}  // namespace

std::span<const PictureFormat> PictureFormatsOf(bool allFormats) {
    return std::span<const PictureFormat>(kPictureFormats)
        .first(allFormats ? kPictureFormats.size() : 1);
}

std::string PictureFormatNames(std::span<const PictureFormat> formats,
                               const std::string& lastJoin) {
    std::string names;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // With three formats, i = 1 adds a comma and i = 2, the last, adds lastJoin: "BMP, JPEG
        // and PNG".
        if (i > 0) names += i + 1 == formats.size() ? " " + lastJoin + " " : ", ";
        names += formats[i].name;
    }
    return names;
}

std::vector<std::string> PicturePatterns(std::span<const PictureFormat> formats) {
    std::vector<std::string> patterns;
    for (const PictureFormat& format : formats)
        patterns.push_back(std::string("*.") + format.ending);
    return patterns;
}

const PictureFormat* PictureFormatOfContent(std::string_view bytes) {
    for (const PictureFormat& format : kPictureFormats) {
        for (const std::string_view signature : format.signatures) {
            // Every text starts with an empty one, so an unused second signature would match any
            // file.
            if (!signature.empty() && bytes.starts_with(signature)) return &format;
        }
    }
    return nullptr;
}

bool HasPictureEnding(const std::string& name, std::span<const PictureFormat> formats) {
    return std::any_of(formats.begin(), formats.end(), [&name](const PictureFormat& format) {
        return EndsWithIgnoringCase(name, std::string(".") + format.ending);
    });
}
