// What a picture decode gives back, in words for the user.
#include "pictures/picture_block.h"

const char* PictureProblemText(PictureProblem problem) {
    switch (problem) {
        case PictureProblem::None:
            return "";
        case PictureProblem::NotAPicture:
            return "not a picture";
        case PictureProblem::NotABitmap:
            return "not a BMP picture";
        case PictureProblem::CutOff:
            return "the picture is cut off";
        case PictureProblem::EmptyOrTooLarge:
            return "the picture is empty or too large";
        case PictureProblem::Damaged:
            return "the picture is damaged";
    }
    return "";
}
