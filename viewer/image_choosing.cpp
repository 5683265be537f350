// Choosing pictures: the open-file dialog, the next picture of the folder, and copying the
// display to the clipboard.
#include "viewer/image_choosing.h"

#include <algorithm>
#include <optional>

#include "platform/clipboard.h"
#include "platform/file_dialog.h"
#include "system/data_places.h"
#include "system/files.h"
#include "system/folder_listing.h"
#include "system/picture_formats.h"
#include "viewer/image_loading.h"

namespace {

constexpr int kDialogOffset = 100;

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return Folded(x) == Folded(y);
           });
}

std::span<const PictureFormat> BuildFormats(const ViewerState& state) {
    return PictureFormatsOf(state.build->decodesAllFormats);
}

// "Image Files (*.bmp, *.jpg, *.png, *.gif)", of the build's patterns.
std::string FilterText(const std::vector<std::string>& patterns) {
    std::string text = "Image Files (";
    for (std::size_t i = 0; i < patterns.size(); ++i) text += (i > 0 ? ", " : "") + patterns[i];
    return text + ")";
}

// The builds that decode every format walk every file; the compact one its bitmap files only.
std::vector<std::string> FolderFiles(const ViewerState& state, const std::string& folder) {
    std::vector<std::string> names = ListFolderFiles(folder);
    if (!state.build->decodesAllFormats) {
        std::erase_if(names, [&state](const std::string& n) {
            return !HasPictureEnding(n, BuildFormats(state));
        });
    }
    return names;
}

// The folder part of the name, separator included; "" when it has none.
std::string FolderPart(const std::string& fileName) {
    const std::size_t cut = fileName.find_last_of("\\/");
    return cut == std::string::npos ? std::string() : fileName.substr(0, cut + 1);
}

// Where the current file stands in the listing: the exact name first, and only without one
// a name that differs in case, so two files differing only in case each keep their place.
std::optional<std::size_t> CurrentIndex(const std::vector<std::string>& names,
                                        const std::string& folder, const std::string& fileName) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (folder + names[i] == fileName) return i;
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (EqualIgnoringCase(folder + names[i], fileName)) return i;
    }
    return std::nullopt;
}

// The index the step reaches in a listing of count names; current is the current file's.
std::size_t StepIndex(FolderStep step, std::optional<std::size_t> current, std::size_t count) {
    switch (step) {
        case FolderStep::Next:
            return current && *current + 1 < count ? *current + 1 : 0;
        case FolderStep::Previous:
            return current && *current > 0 ? *current - 1 : count - 1;
        case FolderStep::First:
            return 0;
        case FolderStep::Last:
            return count - 1;
    }
    return 0;
}

}  // namespace

Point FileDialogPlace(const ViewerState& state) {
    const Rect main = GetWindowRect(state.MainDialog);
    return {main.left + kDialogOffset, main.top + kDialogOffset};
}

PixelSnapshot DisplayPicture(const ViewerState& state) {
    AttachSurface(state.MainDialog, kDisplayId, true);
    const PixelSnapshot canvas = GetBits();
    const int width = std::min(std::max(state.DisplayW, 1), canvas.Width());
    const int height = std::min(std::max(state.DisplayH, 1), canvas.Height());
    if (width <= 0 || height <= 0) return {};
    PixelSnapshot picture = PixelSnapshot::Make(width, height);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* from = canvas.Pixels() + static_cast<std::size_t>(y) * canvas.Width();
        std::copy(from, from + width, picture.Pixels() + static_cast<std::size_t>(y) * width);
    }
    return picture;
}

void ShowFileName(ViewerState& state) {
    SetStatusText(state.StatusBar, 3, "  " + NamePart(state.FileName));
}

bool SelectAndLoad(ViewerState& state) {
    OpenFileRequest request;
    request.owner = state.MainDialog;
    request.place = FileDialogPlace(state);
    request.patterns = PicturePatterns(BuildFormats(state));
    request.filterText = FilterText(request.patterns);
    request.folder = NamesExistingFile(state.FileName) ? NativePath(state.FileName)
                                                       : ProgramDataPlaces().dialogFolder + "/";
    request.fileName = NativePath(state.FileName);
    const std::string chosen = GetOpenFileName(request);
    if (chosen.empty()) return false;
    state.FileName = chosen;
    ShowFileName(state);
    return LoadBgImage(state);
}

void ViewInFolder(ViewerState& state, FolderStep step) {
    std::string folder = FolderPart(state.FileName);
    if (folder.empty() || FindEntry(NativePath(folder)) != EntryKind::Folder) {
        folder = state.ImagesFolder.empty() ? ProgramDataPlaces().imagesFolder + "/"
                                            : state.ImagesFolder;
    }
    // Each call lists the folder afresh, so files added or removed meanwhile count.
    const std::vector<std::string> names = FolderFiles(state, folder);
    std::string reached;
    if (!names.empty()) {
        const std::optional<std::size_t> current = CurrentIndex(names, folder, state.FileName);
        reached = names[StepIndex(step, current, names.size())];
    }
    state.FileName = folder + reached;
    ShowFileName(state);
}

void ViewNext(ViewerState& state) {
    ViewInFolder(state, FolderStep::Next);
}

void CopyDisplayToClipboard(ViewerState& state) {
    EmptyClipboard();
    // The display as the screen shows it: at its device pixels where it has them.
    AttachSurface(state.MainDialog, kDisplayId, true);
    const PixelSnapshot device = GetDeviceBits();
    if (!device.Empty()) {
        SetClipboardPicture(device, GetDevicePixelRatio());
        return;
    }
    SetClipboardPicture(DisplayPicture(state));
}
