// Choosing pictures: the open-file dialog, the next picture of the folder, and copying the
// display to the clipboard.
#include "viewer/image_choosing.h"

void SelectAndLoad(ViewerState&) {}

void ViewNext(ViewerState&) {}

void CopyDisplayToClipboard(ViewerState&) {}
