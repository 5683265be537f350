// Writing JPEGs with libjpeg and PNGs with libpng, which end the program on an error: the files
// are the test's own.
#include "tests/support/picture_writing.h"

#include <cstdio>

#include <jpeglib.h>
#include <png.h>

bool WriteJpeg(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
               int height, const JpegKind& kind) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, out);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    const int channels = kind.colours == JpegColours::Gray   ? 1
                         : kind.colours == JpegColours::Cmyk ? 4
                                                             : 3;
    info.input_components = channels;
    info.in_color_space = channels == 1 ? JCS_GRAYSCALE : channels == 4 ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.comp_info[0].h_samp_factor = kind.hSampling;
    info.comp_info[0].v_samp_factor = kind.vSampling;
    for (int c = 1; c < info.num_components; ++c) {
        info.comp_info[c].h_samp_factor = 1;
        info.comp_info[c].v_samp_factor = 1;
    }
    if (kind.progressive) jpeg_simple_progression(&info);
    info.arith_code = kind.arithmetic ? TRUE : FALSE;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width) * channels);
    while (info.next_scanline < info.image_height) {
        const std::uint32_t* from = pixels.data() + std::size_t{info.next_scanline} * width;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = from[x];
            const auto r = static_cast<JSAMPLE>(p >> 16);
            const auto g = static_cast<JSAMPLE>(p >> 8);
            const auto b = static_cast<JSAMPLE>(p);
            JSAMPLE* to = row.data() + static_cast<std::size_t>(x) * channels;
            if (channels == 1) {
                to[0] = g;
            } else if (channels == 3) {
                to[0] = r;
                to[1] = g;
                to[2] = b;
            } else {
                to[0] = static_cast<JSAMPLE>(255 - r);
                to[1] = static_cast<JSAMPLE>(255 - g);
                to[2] = static_cast<JSAMPLE>(255 - b);
                to[3] = 255;
            }
        }
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(out) == 0;
}

bool WritePng16(const std::string& path, const std::vector<std::uint32_t>& pixels, int width,
                int height) {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 16,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(width) * 6);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
            for (int c = 0; c < 3; ++c) {
                const auto v = static_cast<png_byte>(p >> (16 - 8 * c));
                // High and low byte are equal, so the sample reads the same in either byte order:
                // 0x80 becomes 0x8080, which is 128 * 257.
                row[static_cast<std::size_t>(x) * 6 + 2 * c] = v;
                row[static_cast<std::size_t>(x) * 6 + 2 * c + 1] = v;
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
}

std::vector<std::uint32_t> PhotoPixels(int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    std::uint32_t noise = 12345;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps modulo 2^32, so the same size gives the same picture on
            // each run.
            noise = noise * 1103515245u + 12345u;
            const std::uint32_t grain = (noise >> 16) & 0x1F;
            // The slope reaches at most 199 and the grain 31, so the sum stays within 230 and the
            // mask cuts nothing off.
            const std::uint32_t r = (static_cast<std::uint32_t>(x) * 200 / width + grain) & 0xFF;
            const std::uint32_t g = (static_cast<std::uint32_t>(y) * 200 / height + grain) & 0xFF;
            const std::uint32_t b = (static_cast<std::uint32_t>(x + y) % 256 / 2 + grain) & 0xFF;
            pixels[static_cast<std::size_t>(y) * width + x] = r << 16 | g << 8 | b;
        }
    }
    return pixels;
}
