// Choosing pictures: the open-file dialog, the next picture of the folder, and copying the
// display to the clipboard.
#pragma once

#include "platform/coordinates.h"
#include "viewer/viewer_state.h"

// Asks for a picture with the open-file dialog; a chosen one goes into FileName, the status
// bar and the image bitmap. A cancelled dialog changes nothing. True when the chosen picture is
// being decoded and will be laid out when it comes (see LoadBgImage).
bool SelectAndLoad(ViewerState& state);
// Where a step through the current picture's folder goes, in the order of its listing.
enum class FolderStep : std::uint8_t {
    Next,      // the file after the current one; the first after the last, or without one
    Previous,  // the file before it; the last before the first, or without one
    First,
    Last,
};
// Names the file the step reaches in the current picture's folder (or in images/ beside the
// program when that folder is missing) in FileName and the status bar; the caller loads it.
// An empty folder leaves the folder alone in FileName.
void ViewInFolder(ViewerState& state, FolderStep step);
// The step to the next file.
void ViewNext(ViewerState& state);
// Where the file dialogs open: their top-left corner 100 pixels right of and below the main
// window's outer top-left corner.
Point FileDialogPlace(const ViewerState& state);
// The display's current picture, DisplayW x DisplayH (at least 1 x 1) within the canvas: what
// Copy puts on the clipboard and Save writes.
PixelSnapshot DisplayPicture(const ViewerState& state);
// Puts the display's current picture, DisplayW x DisplayH, on the clipboard.
void CopyDisplayToClipboard(ViewerState& state);

// Status part 4: two blanks and the name part of FileName.
void ShowFileName(ViewerState& state);
