// Built only by the layering test, which expects this file not to compile: the windowing layer
// turns decoded blocks into bitmaps, and never sees the decoders started ahead.
#include "pictures/warm_decoder.h"
