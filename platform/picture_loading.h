// Pictures asked for while the window goes on drawing: decoded in the decoder program, off the
// user-interface thread, and announced to the window with a message of its choosing once there.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/picture_bounds.h"
#include "platform/surface.h"
#include "platform/window.h"

// Asks for the picture at the path (bytes, as the file system names it) and returns at once.
// Once it is decoded, or could not be, the window gets `message` (sent from the message loop,
// never from inside this call). A newer request supersedes one still decoding: that decoder is
// stopped, and only the newer request's message comes.
void RequestPictureFile(WindowHandle window, std::uint32_t message, const std::string& path,
                        PictureKinds kinds);
// The picture whose message came, taken once: true, with a new bitmap as LoadPictureFile gives
// it, or nullptr and why in `problem`. False when there is none (a message a newer request or
// a cancel overtook).
bool TakePictureFile(BitmapHandle& bitmap, std::string& problem);
// True from a request until its picture was taken or the request cancelled.
bool PictureFileRequested();
// True once the picture asked for is there to take.
bool PictureFileArrived();
// Forgets the request; a decoder still decoding for it is stopped and reaped before this
// returns.
void CancelPictureFile();
