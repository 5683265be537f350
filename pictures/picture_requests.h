// Pictures decoded while the caller goes on: a thread of their own hands each picture asked for
// to a decoder and waits for it, so a window keeps drawing meanwhile. A newer request stops the
// decoder of an older one still decoding. The caller learns that its picture is there from a
// descriptor that turns readable, so nothing has to look until then.
#pragma once

#include <string>

#include "pictures/decoder_child.h"
#include "pictures/picture_bounds.h"

// Asks for the picture at the path (bytes, as the file system names it); returns at once. A
// request still decoding is superseded: its decoder is stopped and its block kept for this one.
void RequestDecode(const std::string& path, PictureKinds kinds);
// Readable from the moment the picture asked for last is decoded, or could not be, until it is
// taken; -1 when none could be made.
int DecodeReadyDescriptor();
// The picture asked for last, once it is there: true, with the block (empty, and why in
// `problem`, when there is no picture; the caller lets go of a filled one with
// ReleaseDecodedBlock). False while it is decoding, or when nothing was asked for.
bool TakeDecoded(DecodedBlock& block, std::string& problem);
// True from a request until its picture was taken or the request cancelled.
bool DecodeRequested();
// Forgets the request: its decoder, if it still decodes, is stopped and reaped before this
// returns, and a picture decoded but not taken is let go of.
void CancelDecode();
