// Bytes of picture files made by tests: big-endian numbers, PNG chunks and their checksum, and
// zlib data in stored blocks.
#pragma once

#include <cstdint>
#include <string>

inline void PutBig32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// The CRC-32 that closes every PNG chunk, over its type and data.
inline std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG chunk: length, type, data and checksum. The length field may claim more than the data
// that follows, as in a hostile file.
inline std::string PngChunk(const std::string& type, const std::string& data,
                            std::uint32_t claimedLength) {
    std::string out;
    PutBig32(out, claimedLength);
    out += type + data;
    PutBig32(out, Crc32(type + data));
    return out;
}
inline std::string PngChunk(const std::string& type, const std::string& data) {
    return PngChunk(type, data, static_cast<std::uint32_t>(data.size()));
}

// The bytes as a zlib stream of stored (uncompressed) deflate blocks, as a PNG's image data.
inline std::string StoredZlib(const std::string& raw) {
    std::string z = "\x78\x01";
    std::size_t at = 0;
    do {
        const std::size_t n = raw.size() - at < 65535 ? raw.size() - at : 65535;
        z += static_cast<char>(at + n == raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z += raw.substr(at, n);
        at += n;
    } while (at < raw.size());
    std::uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    PutBig32(z, (b << 16) | a);
    return z;
}
