// The folder step: its order, its timer, and taking each picture as Next does.
#include "viewer/folder_step.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "platform/timer.h"
#include "system/data_places.h"
#include "system/files.h"
#include "system/folder_listing.h"
#include "system/picture_formats.h"
#include "viewer/animation_timer.h"
#include "viewer/display_geometry.h"
#include "viewer/image_choosing.h"
#include "viewer/image_loading.h"

namespace {

std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

void Say(const std::string& line) {
    std::fprintf(stderr, "%s: %s\n", NamePart(ProgramPath()).c_str(), line.c_str());
}

// Asks for the picture at the step's place, the water moving on meanwhile; a file gone since the
// folder was listed is passed over. False when the order holds nothing to ask for.
bool RequestNextPicture(ViewerState& state) {
    const std::string folder = WithSlash(state.Steps.folder);
    for (std::size_t tried = 0; tried <= state.StepOrder.size(); ++tried) {
        if (state.StepNext >= state.StepOrder.size()) {
            state.StepOrder = StepOrder(state, folder, state.Steps.shuffle, ++state.StepShuffles);
            state.StepNext = 0;
            if (state.StepOrder.empty()) return false;
        }
        const std::string name = folder + state.StepOrder[state.StepNext++];
        if (!NamesExistingFile(name)) {
            Say("could not read " + name + ": it is gone");
            continue;
        }
        state.FileName = name;
        ShowFileName(state);
        state.StepLoading = true;
        LoadBgImage(state);
        return true;
    }
    return false;
}

// Nothing in the folder reads: the placeholder, the folder named.
void NothingToStep(ViewerState& state) {
    Say("no picture in " + state.Steps.folder + " could be read");
    StopFolderStep(state);
    state.FileName = WithSlash(state.Steps.folder);
    ShowFileName(state);
    LoadBgImage(state);
    ResizeWindow(state);
}

void StartStepTimer(ViewerState& state) {
    SetTimer(state.MainDialog, static_cast<WParam>(kFolderStepTimer),
             state.Steps.everySeconds * 1000);
    state.Stepping = true;
}

}  // namespace

std::vector<std::string> StepOrder(const ViewerState& state, const std::string& folder,
                                   bool shuffle, std::uint32_t seed) {
    std::vector<std::string> names = ListFolderFiles(folder);
    // Only what the build could show: a text file beside the photographs is no picture.
    std::erase_if(names, [&state](const std::string& n) {
        return !HasPictureEnding(n, PictureFormatsOf(state.build->decodesAllFormats));
    });
    if (shuffle) std::shuffle(names.begin(), names.end(), std::mt19937(seed));
    return names;
}

void StartFolderStep(ViewerState& state) {
    if (state.Steps.folder.empty()) return;
    state.StepOrder =
        StepOrder(state, WithSlash(state.Steps.folder), state.Steps.shuffle, state.StepShuffles);
    state.StepNext = 0;
    state.StepFailures = 0;
    StartStepTimer(state);
    if (!RequestNextPicture(state)) NothingToStep(state);
}

void StopFolderStep(ViewerState& state) {
    KillTimer(state.MainDialog, static_cast<WParam>(kFolderStepTimer));
    state.Stepping = false;
}

bool FolderStepping(const ViewerState& state) {
    return state.Stepping;
}

void ToggleFolderStep(ViewerState& state) {
    if (state.Stepping) {
        StopFolderStep(state);
        return;
    }
    const std::size_t cut = state.FileName.find_last_of("\\/");
    std::string folder = cut == std::string::npos ? std::string() : state.FileName.substr(0, cut);
    if (folder.empty() || FindEntry(NativePath(folder)) != EntryKind::Folder)
        folder = state.ImagesFolder.empty() ? ProgramDataPlaces().imagesFolder : state.ImagesFolder;
    state.Steps.folder = folder;
    state.StepOrder = StepOrder(state, WithSlash(folder), state.Steps.shuffle, state.StepShuffles);
    // As Next goes on from the picture shown.
    const std::string shown = NamePart(state.FileName);
    const auto at = std::find(state.StepOrder.begin(), state.StepOrder.end(), shown);
    state.StepNext = at == state.StepOrder.end()
                         ? 0
                         : static_cast<std::size_t>(at - state.StepOrder.begin()) + 1;
    StartStepTimer(state);
}

void StepFolder(ViewerState& state) {
    // A picture still decoding is let be: the step waits for it.
    if (state.Steps.folder.empty() || state.StepLoading) return;
    if (!RequestNextPicture(state)) NothingToStep(state);
}

bool FolderPictureDue(const ViewerState& state) {
    return state.StepLoading;
}

void TakeArrivedPicture(ViewerState& state) {
    if (!state.StepLoading) {
        if (TakeBgImage(state)) {
            ResizeWindow(state);
            WakeAnimation(state);
        }
        return;
    }
    bool decoded = false;
    if (!TakeBgImage(state, &decoded)) return;
    state.StepLoading = false;
    if (!decoded) {
        // Its line is said; the next one is asked for at once, until all of them failed.
        if (++state.StepFailures >= std::max<std::size_t>(state.StepOrder.size(), 1) ||
            !RequestNextPicture(state)) {
            NothingToStep(state);
        }
        return;
    }
    state.StepFailures = 0;
    TakeNewPicture(state);
    WakeAnimation(state);
}
