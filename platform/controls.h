// Common controls: the status bar. The toolbar, trackbar and label each have a file of their
// own.
#pragma once

#include <span>
#include <string>

#include "platform/window.h"

struct Font;  // owned by the layer
using FontHandle = Font*;

// Parts of a status bar by their right edges, as the platform's status bar takes them.
void SetStatusParts(WindowHandle statusBar, std::span<const int> rightEdges);
void SetStatusText(WindowHandle statusBar, int part, const std::string& text);
std::string GetStatusText(WindowHandle statusBar, int part);
