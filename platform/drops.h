// Files dropped on a dialog from a file manager (a "text/uri-list" of file addresses). Only
// local files are taken: a drag of anything else is refused, and the cursor shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/window.h"

// Sent to a dialog that accepts files, once per drop; wParam names the drop for DroppedFiles
// and is valid while the message is handled.
inline constexpr std::uint32_t WM_DROPFILES = 0x0233;

// Lets the dialog take dropped files anywhere over it, its controls included.
void DragAcceptFiles(WindowHandle dialog, bool accept);
// The local files of the drop, in the order they were dropped; never empty.
std::vector<std::string> DroppedFiles(WParam drop);

// Real input through the windowing system, as a file manager would send it: a drag of these
// addresses entering the window at a point of its client area, moving there, then dropped
// there when it was accepted (and left otherwise). True when the drag was accepted.
bool InjectDrop(WindowHandle window, int x, int y, const std::vector<std::string>& urls);
