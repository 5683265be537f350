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
// A note shown over the whole bar in place of its parts, whose texts stay as they are beneath
// it, until an empty text takes it away; detail is its tooltip and what assistive technology
// reads as its description (the whole path of a file it names).
void ShowStatusNote(WindowHandle statusBar, const std::string& text, const std::string& detail);
std::string GetStatusNote(WindowHandle statusBar);
