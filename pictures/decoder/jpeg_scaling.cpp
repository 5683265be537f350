// Scaled JPEG decoding with libjpeg itself: Qt's reader offers scaling, but rounds the scale it
// asks libjpeg for and smooths the rest with a picture of its own, which is the memory this saves.
#include "pictures/decoder/jpeg_scaling.h"

#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>  // before jpeglib.h, which names FILE
#include <utility>
#include <vector>

#include <jpeglib.h>

namespace {

// What the bound's 64 MB of room holds beside the coefficients and the block: libjpeg's rows
// and tables, and the decoder's own libraries, heap and stack.
constexpr std::int64_t kJpegOverheadBytes = std::int64_t{24} << 20;

// Blocks a byte of Huffman-coded data can give at most: each block's DC value takes one bit.
constexpr std::int64_t kBlocksPerByte = 8;
// Arithmetic coding adapts until a block of a flat picture costs a small fraction of a bit, so
// its code bounds nothing: 206 bytes can claim 16384 x 16000 pixels and cost 900 MB of
// coefficients. Photos take bytes a block, the flattest (a clear sky, a scanned page) still a
// tenth of one; a file that gives more blocks than this for each byte of its coded data claims a
// picture it does not hold.
constexpr std::int64_t kArithmeticBlocksPerByte = 64;
// Every scan walks all the blocks of its components again, however little data it codes: an
// arithmetic-coded scan of a few bytes costs the time of a pass over a huge picture. Encoders'
// progressions take a block through about five scans (libjpeg's own: six for gray, ten for
// colour, each component in some of them); a file asks for more than this on average over its
// blocks only to cost time.
constexpr std::int64_t kArithmeticScansPerBlock = 16;

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// Warnings about odd data are ignored, as Qt's reader ignores them.
void JpegWarned(j_common_ptr, int) {}

void UseErrors(jpeg_decompress_struct& info, JpegErrors& errors) {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegFailed;
    errors.manager.emit_message = JpegWarned;
}

void ReadFrom(jpeg_decompress_struct& info, std::span<const char> file) {
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(file.data()),
                 static_cast<unsigned long>(file.size()));
}

std::int64_t ScaledSide(int side, int eighths) {
    return (std::int64_t{side} * eighths + 7) / 8;
}

std::int64_t RoundedUp(std::int64_t value, std::int64_t step) {
    return (value + step - 1) / step * step;
}

// The picture's size from the header, and the coefficients libjpeg keeps for it: 0 for a
// sequential file. False when libjpeg cannot read the header. libjpeg leaves by longjmp on any
// fault: nothing in this frame has a destructor, and what changes after setjmp is volatile.
struct JpegHeader {
    int width = 0;
    int height = 0;
    std::int64_t coefficientBytes = 0;
    std::int64_t blocks = 0;  // of all components, as coded
    bool arithmetic = false;
    // Each component's id and blocks, in the frame's order.
    std::vector<std::pair<int, std::int64_t>> components;
};

// What the scans of a file hold: the blocks they walk, each scan those of its components, and
// the bytes of coded data after their headers.
struct JpegScans {
    std::int64_t blocks = 0;
    std::int64_t dataBytes = 0;
};

// Walks the file's marker segments from the start on; a marker libjpeg would refuse ends the
// walk, which then counts what came before it.
JpegScans ScansOf(std::span<const char> file, const JpegHeader& header) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    const std::size_t size = file.size();
    JpegScans scans;
    std::size_t at = 2;  // after the start of image
    while (at + 1 < size && bytes[at] == 0xFF) {
        const unsigned char marker = bytes[at + 1];
        if (marker == 0xFF) {  // fill bytes before a marker
            ++at;
            continue;
        }
        if (marker == 0xD9) break;  // end of image
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;  // markers without a segment
            continue;
        }
        if (at + 4 > size) break;
        const std::size_t length = std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length < 2 || at + 2 + length > size) break;
        const std::size_t segment = at + 4;
        at += 2 + length;
        if (marker != 0xDA) continue;
        // A scan: its components, then coded data up to the next marker that is no restart
        // (a 0xFF in the data is followed by a stuffed 0x00).
        const unsigned count = length > 2 ? bytes[segment] : 0;
        for (unsigned i = 0; i < count && segment + 1 + 2 * i < at; ++i) {
            const int id = bytes[segment + 1 + 2 * i];
            for (const auto& [component, blocks] : header.components) {
                if (component == id) scans.blocks += blocks;
            }
        }
        const std::size_t data = at;
        while (at + 1 < size && !(bytes[at] == 0xFF && bytes[at + 1] != 0x00 &&
                                  (bytes[at + 1] < 0xD0 || bytes[at + 1] > 0xD7))) {
            ++at;
        }
        if (at + 1 >= size) at = size;
        scans.dataBytes += static_cast<std::int64_t>(at - data);
    }
    return scans;
}

bool ReadJpegHeader(std::span<const char> file, JpegHeader& header) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    UseErrors(info, errors);
    volatile bool read = false;
    if (setjmp(errors.jump) == 0) {
        jpeg_create_decompress(&info);
        ReadFrom(info, file);
        if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
            header.width = static_cast<int>(info.image_width);
            header.height = static_cast<int>(info.image_height);
            header.coefficientBytes = 0;
            header.blocks = 0;
            header.arithmetic = info.arith_code != FALSE;
            for (int c = 0; c < info.num_components; ++c) {
                const std::int64_t blocks = std::int64_t{info.comp_info[c].width_in_blocks} *
                                            info.comp_info[c].height_in_blocks;
                header.blocks += blocks;
                header.components.emplace_back(info.comp_info[c].component_id, blocks);
            }
            if (jpeg_has_multiple_scans(&info)) {
                for (int c = 0; c < info.num_components; ++c) {
                    const jpeg_component_info& part = info.comp_info[c];
                    header.coefficientBytes +=
                        RoundedUp(part.width_in_blocks, part.h_samp_factor) *
                        RoundedUp(part.height_in_blocks, part.v_samp_factor) *
                        std::int64_t{sizeof(JBLOCK)};
                }
            }
            read = true;
        }
    }
    jpeg_destroy_decompress(&info);
    return read;
}

// The picture's colours over black, as Qt's reader gives a CMYK file: each ink times its key.
void CmykToCanvas(std::uint32_t* row, int width) {
    auto* bytes = reinterpret_cast<unsigned char*>(row);
    for (int x = 0; x < width; ++x) {
        const unsigned char* ink = bytes + std::size_t{4} * x;
        const std::uint32_t k = ink[3];
        row[x] =
            0xFF000000u | (k * ink[0] / 255) << 16 | (k * ink[1] / 255) << 8 | k * ink[2] / 255;
    }
}

enum class ScaledRead { Decoded, NoBlock, Damaged };

// Reads the file at the scale into the block (see CoefficientBytes for the longjmp).
ScaledRead ReadScaled(jpeg_decompress_struct& info, JpegErrors& errors, std::span<const char> file,
                      const JpegScale& scale, const CanvasBlockSource& block,
                      DecodedPicture& decoded) {
    if (setjmp(errors.jump) != 0) return ScaledRead::Damaged;
    jpeg_create_decompress(&info);
    ReadFrom(info, file);
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return ScaledRead::Damaged;
    const bool cmyk = info.num_components == 4;
    if (info.num_components != 1 && info.num_components != 3 && !cmyk) {
        return ScaledRead::Damaged;
    }
    // The settings of Qt's reader, so a picture looks alike at any scale.
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
    info.dct_method = JDCT_ISLOW;
    info.do_fancy_upsampling = TRUE;
    info.scale_num = static_cast<unsigned int>(scale.eighths);
    info.scale_denom = 8;
    jpeg_calc_output_dimensions(&info);
    const auto w = static_cast<int>(info.output_width);
    const auto h = static_cast<int>(info.output_height);
    const auto pictureW = static_cast<int>(info.image_width);
    const auto pictureH = static_cast<int>(info.image_height);
    // Rows of the size libjpeg works in, for every component and both passes of its upsampling.
    const std::int64_t rows = std::int64_t{64} * info.num_components * info.output_width;
    std::uint32_t* pixels = block({w, h, pictureW, pictureH, scale.coefficientBytes + rows});
    if (pixels == nullptr) return ScaledRead::NoBlock;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height) {
        std::uint32_t* row = pixels + std::size_t{info.output_scanline} * std::size_t(w);
        JSAMPROW rowBytes = reinterpret_cast<JSAMPROW>(row);
        jpeg_read_scanlines(&info, &rowBytes, 1);
        if (cmyk) CmykToCanvas(row, w);
    }
    jpeg_finish_decompress(&info);
    decoded = {w, h, PictureProblem::None, pictureW, pictureH};
    return ScaledRead::Decoded;
}

}  // namespace

int JpegEighthsWithin(int width, int height, std::int64_t coefficientBytes,
                      std::int64_t fileBytes) {
    // The bound less the file, the coefficients in the picture's place when they are larger.
    const std::int64_t pictureBytes = std::int64_t{4} * width * height;
    const std::int64_t room = PictureMemoryBound(width, height, fileBytes) - fileBytes -
                              pictureBytes + std::max(pictureBytes, coefficientBytes) -
                              kJpegOverheadBytes;
    for (int eighths = 8; eighths > 1; --eighths) {
        const std::int64_t blockBytes =
            4 * ScaledSide(width, eighths) * ScaledSide(height, eighths);
        if (coefficientBytes + blockBytes <= room) return eighths;
    }
    return 1;
}

bool JpegDataHoldsItsBlocks(std::span<const char> file) {
    JpegHeader header;
    if (!ReadJpegHeader(file, header)) return true;
    if (header.arithmetic) {
        const JpegScans scans = ScansOf(file, header);
        return header.blocks <= kArithmeticBlocksPerByte * scans.dataBytes &&
               scans.blocks <= kArithmeticScansPerBlock * header.blocks;
    }
    // Huffman codes take at least one bit, and every block's DC value is coded once at least.
    return header.blocks <= kBlocksPerByte * static_cast<std::int64_t>(file.size());
}

JpegScale JpegScaleOf(std::span<const char> file) {
    JpegHeader header;
    if (!ReadJpegHeader(file, header) || header.coefficientBytes == 0) return {};
    return {JpegEighthsWithin(header.width, header.height, header.coefficientBytes,
                              static_cast<std::int64_t>(file.size())),
            header.coefficientBytes};
}

DecodedPicture DecodeScaledJpeg(std::span<const char> file, const JpegScale& scale,
                                const CanvasBlockSource& block) {
    jpeg_decompress_struct info{};
    JpegErrors errors{};
    UseErrors(info, errors);
    DecodedPicture decoded;
    const ScaledRead read = ReadScaled(info, errors, file, scale, block, decoded);
    jpeg_destroy_decompress(&info);
    if (read == ScaledRead::NoBlock) return {0, 0, PictureProblem::EmptyOrTooLarge};
    if (read == ScaledRead::Damaged) return {0, 0, PictureProblem::Damaged};
    return decoded;
}
