// Image loading: decoding through the platform's picture readers, the placeholder picture for
// a file that is missing or cannot be decoded, and the gray conversion.
#include "viewer/image_loading.h"

#include <cstdio>
#include <span>

#include "engine/colour_transforms.h"
#include "platform/picture_files.h"
#include "platform/picture_loading.h"
#include "system/files.h"

namespace {

constexpr int kPlaceholderW = 500;
constexpr int kPlaceholderH = 220;
constexpr std::int32_t kPlaceholderOrange = 0x0000A5FF;

void ReplaceImageBitmap(ViewerState& state, BitmapHandle bitmap) {
    if (state.ImageBitmap != nullptr && state.ImageBitmap != bitmap)
        DeleteBitmap(state.ImageBitmap);
    state.ImageBitmap = bitmap;
}

// Orange with nine broad black stripes, so there is always something to ripple.
void DrawPlaceholder(ViewerState& state) {
    state.ImageW = kPlaceholderW;
    state.ImageH = kPlaceholderH;
    ReplaceImageBitmap(state, NewBitmap(kPlaceholderW, kPlaceholderH));
    AttachSurface(state.ImageBitmap);
    SetColors(0x00000000, kPlaceholderOrange);
    ClearSurface(kColorDefault, 0);
    SetLineWidth(20);
    for (int i = 120; i <= 600; i += 60) DrawLine(0, i, i - 60, 80, kColorDefault);
}

// A file that is there but cannot be read says why, on the terminal and on the display (its
// tooltip, and its description for assistive technology). A missing file says nothing: the
// status bar names it.
void ReportUnreadable(const ViewerState& state, const std::string& problem) {
    if (problem.empty()) {
        SetControlNote(state.DisplayControl, "");
        return;
    }
    std::fprintf(stderr, "%s: could not read %s: %s\n", NamePart(ProgramPath()).c_str(),
                 state.FileName.c_str(), problem.c_str());
    SetControlNote(state.DisplayControl,
                   "Could not read " + NamePart(state.FileName) + ": " + problem);
}

PictureKinds BuildKinds(const ViewerState& state) {
    return state.build->decodesAllFormats ? PictureKinds::All : PictureKinds::BitmapsOnly;
}

// A decoded picture becomes the image bitmap, at the file's size, gray when asked.
void TakeDecoded(ViewerState& state, BitmapHandle bitmap) {
    ReplaceImageBitmap(state, bitmap);
    AttachSurface(state.ImageBitmap);
    // The file's size, even when its picture was decoded smaller: the layout and the status
    // bar go by it, and the display is stretched from whatever the bitmap holds.
    const CanvasSize size = PictureFileSize(state.ImageBitmap);
    state.ImageW = size.width;
    state.ImageH = size.height;
    if (state.GrayScale != 0) CreateGrayScale(state);
}

// What follows a load, decoded or not: the note, the name, and the stand-in.
void FinishLoad(ViewerState& state, bool decoded, const std::string& problem) {
    const bool decodesAll = state.build->decodesAllFormats;
    ReportUnreadable(state, decoded ? std::string() : problem);
    // Assistive technology reads the display as the picture it shows.
    if (decoded || decodesAll)
        SetControlName(state.DisplayControl, "Picture: " + NamePart(state.FileName));
    // A file that is missing or cannot be decoded gives the placeholder, never gray. The
    // compact build keeps the picture it had instead.
    if (!decoded && decodesAll) DrawPlaceholder(state);
}

}  // namespace

bool NamesExistingFile(const std::string& fileName) {
    if (fileName.empty() || fileName.find_first_of("?*") != std::string::npos ||
        fileName.back() == ':') {
        return false;
    }
    return FindEntry(NativePath(fileName)) == EntryKind::File;
}

std::string NamePart(const std::string& fileName) {
    if (fileName.empty() || fileName.size() > kMaxPathBytes) return {};
    // ":" is an ordinary character in names here.
    const std::size_t cut = fileName.find_last_of("\\/");
    return cut == std::string::npos ? fileName : fileName.substr(cut + 1);
}

bool DecodeBgImage(ViewerState& state, std::string* problem) {
    if (!NamesExistingFile(state.FileName)) return false;
    const std::string path = NativePath(state.FileName);
    BitmapHandle bitmap = state.build->decodesAllFormats ? LoadPictureFile(path, problem)
                                                         : LoadBitmapFile(path, problem);
    if (bitmap == nullptr) return false;
    TakeDecoded(state, bitmap);
    return true;
}

bool LoadBgImage(ViewerState& state) {
    if (!NamesExistingFile(state.FileName)) {
        CancelPictureFile();
        FinishLoad(state, false, {});
        return false;
    }
    RequestPictureFile(state.MainDialog, kPictureArrived, NativePath(state.FileName),
                       BuildKinds(state));
    // At start there is no picture yet: the water moves over the stand-in until it comes.
    if (state.ImageBitmap == nullptr && state.build->decodesAllFormats) DrawPlaceholder(state);
    return true;
}

bool TakeBgImage(ViewerState& state, bool* decoded) {
    BitmapHandle bitmap = nullptr;
    std::string problem;
    if (!TakePictureFile(bitmap, problem)) return false;
    if (bitmap != nullptr) TakeDecoded(state, bitmap);
    FinishLoad(state, bitmap != nullptr, problem);
    if (decoded != nullptr) *decoded = bitmap != nullptr;
    return true;
}

void StopBgImage() {
    CancelPictureFile();
}

void CreateGrayScale(ViewerState& state) {
    AttachSurface(state.ImageBitmap);
    PixelSnapshot snapshot = GetBits();
    ConvertPixelsToGray(std::span(snapshot.Pixels(), snapshot.PixelCount()));
    SetBits(snapshot);
    AttachSurface(state.MainDialog, kDisplayId, true);
}
