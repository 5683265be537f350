// Built only by the layering test, which expects this file not to compile: the viewer asks the
// picture room for pictures, and never sees what it agrees on with its decoder program.
#include "pictures/decoder_protocol.h"
