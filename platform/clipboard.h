// The system clipboard: pictures that other programs can paste.
#pragma once

#include "engine/pixel_snapshot.h"

// Empties the clipboard.
void EmptyClipboard();
// Puts the snapshot's pixels on the clipboard as an opaque picture (offered as image/png,
// image/bmp and the other picture types the system knows). False when there is nothing to put.
// A ratio other than 1 marks a picture of device pixels, as a screenshot of a HiDPI screen is.
bool SetClipboardPicture(const PixelSnapshot& snapshot, double devicePixelRatio = 1.0);
