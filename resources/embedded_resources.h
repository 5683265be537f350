// The icons built into the programs: "logo16", "logo24", "logo32", "logo48" (the window icon at
// its four sizes) and the toolbar icons "xnew" ... "xgradient", each the bytes of a PNG file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

struct EmbeddedResource {
    std::string_view name;
    std::span<const std::uint8_t> data;
};

// The PNG bytes of the named icon, or an empty span when there is none by that name.
std::span<const std::uint8_t> FindResource(std::string_view name);

// Every image of a multi-size icon, largest first: "logo" gives logo48, logo32, logo24 and
// logo16; a single-image name gives that image; an unknown name gives none.
std::vector<std::span<const std::uint8_t>> FindResourceImages(std::string_view name);

// Every embedded resource, sorted by name.
std::span<const EmbeddedResource> AllResources();
