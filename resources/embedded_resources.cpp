// Look-up of the icons that the build embeds from resources/icons.
#include "resources/embedded_resources.h"

#include <algorithm>
#include <string>

// Looks up byte arrays by name in one constant table; the results are views into it, so no image
// bytes are copied.
extern const EmbeddedResource kEmbeddedResources[];
extern const std::size_t kEmbeddedResourceCount;

std::span<const EmbeddedResource> AllResources() {
    return {kEmbeddedResources, kEmbeddedResourceCount};
}

std::span<const std::uint8_t> FindResource(std::string_view name) {
    for (const EmbeddedResource& resource : AllResources())
        if (resource.name == name) return resource.data;
    return {};
}

std::vector<std::span<const std::uint8_t>> FindResourceImages(std::string_view name) {
    // An exact name wins; the size suffixes are tried when it yields no bytes.
    if (auto single = FindResource(name); !single.empty()) return {single};
    std::vector<std::span<const std::uint8_t>> images;
    // An empty name would otherwise look up the bare "48", "32" and so on.
    if (name.empty()) return images;
    for (int size : {48, 32, 24, 16}) {
        auto image = FindResource(std::string(name) + std::to_string(size));
        if (!image.empty()) images.push_back(image);
    }
    return images;
}
