// Built only by the layering test, which expects this file not to compile: the viewer sees the
// windowing layer's public face, never its Qt side.
#include "platform/qt/qt_window.h"
