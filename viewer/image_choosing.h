// Choosing pictures: the open-file dialog, the next picture of the folder, and copying the
// display to the clipboard.
#pragma once

#include "viewer/viewer_state.h"

// Asks for a picture with the open-file dialog; a chosen one goes into FileName, the status
// bar and the image bitmap. A cancelled dialog changes nothing. True when the chosen picture is
// being decoded and will be laid out when it comes (see LoadBgImage).
bool SelectAndLoad(ViewerState& state);
// Names the file after the current one in its folder (or the first of images/ beside the
// program when that folder is missing) in FileName and the status bar; the caller loads it.
void ViewNext(ViewerState& state);
// Puts the display's current picture, DisplayW x DisplayH, on the clipboard.
void CopyDisplayToClipboard(ViewerState& state);

// Status part 4: two blanks and the name part of FileName.
void ShowFileName(ViewerState& state);
