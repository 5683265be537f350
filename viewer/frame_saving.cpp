// Saving the frame: the display's picture, the save dialog in the pictures folder, the file.
#include "viewer/frame_saving.h"

#include "platform/file_dialog.h"
#include "platform/picture_saving.h"
#include "system/clock.h"
#include "system/files.h"
#include "system/user_dirs.h"
#include "viewer/image_choosing.h"
#include "viewer/image_loading.h"
#include "viewer/status_note.h"

std::string FrameName(const std::tm& local) {
    return StampedFileStem(local) + ".png";
}

void SaveDisplayFrame(ViewerState& state) {
    // The water moves on while the dialog is open: what is saved is what showed at the key.
    const PixelSnapshot picture = DisplayPicture(state);
    const std::string folder = PicturesFolder();
    CreateFolderPath(folder);
    OpenFileRequest request;
    request.owner = state.MainDialog;
    request.place = FileDialogPlace(state);
    request.filterText = kFrameFilterText;
    request.patterns = {"*.png"};
    request.folder = folder;
    request.fileName = FrameName(LocalNow());
    request.defaultSuffix = "png";
    const std::string chosen = GetSaveFileName(request);
    if (chosen.empty()) return;
    std::string problem;
    if (!SavePngPicture(picture, chosen, problem)) {
        ShowNote(state, "cannot save " + NamePart(chosen) + ": " + problem, chosen);
        return;
    }
    ShowNote(state, "saved " + NamePart(chosen), chosen);
}
