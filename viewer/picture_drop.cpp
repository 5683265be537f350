// Dropped pictures: the first file of the drop, through the same steps as a chosen file.
#include "viewer/picture_drop.h"

#include "platform/drops.h"
#include "viewer/display_geometry.h"
#include "viewer/image_choosing.h"
#include "viewer/image_loading.h"

void DropPictures(ViewerState& state, WParam drop) {
    const std::vector<std::string> files = DroppedFiles(drop);
    if (files.empty()) return;
    state.FileName = files.front();
    ShowFileName(state);
    if (!LoadBgImage(state)) ResizeWindow(state);
}
