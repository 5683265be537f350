// What a picture decode asks of its caller and gives back: the canvas block it fills, the
// picture it decoded or why there is none, and the memory a decode should cost.
#pragma once

#include <cstdint>
#include <functional>

// What a decode asks for once the header was checked: a canvas block of width x height pixels,
// rows top to bottom without gaps. That is the picture's own size unless the picture is decoded
// smaller to keep within its memory bound. workBytes: what the decode holds beside the file and
// the block.
struct CanvasRequest {
    int width = 0;
    int height = 0;
    int pictureWidth = 0;
    int pictureHeight = 0;
    std::int64_t workBytes = 0;
};
// The block asked for, or nullptr when there is none. Asked once.
using CanvasBlockSource = std::function<std::uint32_t*(const CanvasRequest& request)>;

// Why a file gave no picture.
enum class PictureProblem { None, NotAPicture, NotABitmap, CutOff, EmptyOrTooLarge, Damaged };
// In words for the user: "not a picture", "the picture is cut off" ...
const char* PictureProblemText(PictureProblem problem);

struct DecodedPicture {
    int width = 0;  // the block's; 0: no picture, for the problem's reason
    int height = 0;
    PictureProblem problem = PictureProblem::None;
    int pictureWidth = 0;  // the file's picture, larger than the block when decoded smaller
    int pictureHeight = 0;
};

// What decoding a picture of that size from a file of that many bytes should cost at its
// peak: the picture at four bytes a pixel, the file, and 64 MB.
inline std::int64_t PictureMemoryBound(int width, int height, std::int64_t fileBytes) {
    return std::int64_t{4} * width * height + fileBytes + (std::int64_t{64} << 20);
}
