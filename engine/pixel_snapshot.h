// A block of pixels in the exchange format of the surfaces: width, height, then rows of
// 0x00RRGGBB pixels (bytes blue, green, red, spare), top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

struct PixelSnapshot {
    // Word 0 is the width, word 1 the height, then the pixels. Keeping the block in 32-bit
    // words gives the pixels their natural alignment; byte for byte it is the 8-byte header
    // followed by 4 bytes a pixel, little-endian.
    std::vector<std::uint32_t> words;

    static PixelSnapshot Make(int width, int height);

    bool Empty() const { return words.size() < 2; }
    int Width() const { return Empty() ? 0 : static_cast<std::int32_t>(words[0]); }
    int Height() const { return Empty() ? 0 : static_cast<std::int32_t>(words[1]); }
    std::size_t PixelCount() const { return Empty() ? 0 : words.size() - 2; }
    std::uint32_t* Pixels() { return Empty() ? nullptr : words.data() + 2; }
    const std::uint32_t* Pixels() const { return Empty() ? nullptr : words.data() + 2; }
    std::span<const std::byte> Bytes() const { return std::as_bytes(std::span(words)); }
};
