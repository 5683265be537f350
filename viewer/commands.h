// The main viewer's commands: the keys, what each command id does, and the check marks that
// follow the flags.
#pragma once

#include "viewer/viewer_state.h"

// Builds the build's accelerator table and attaches it to the main dialog.
void BuildAccel(ViewerState& state);
// WM_COMMAND: runs the command of that id; an id not in the build's table does nothing.
void RunCommand(ViewerState& state, int id);
// Brings the toolbar's check buttons (posted, so they apply after the current message) and
// the data map menu's marks in line with the flags. Safe while no data map menu exists.
void SetMenus(ViewerState& state);
// What Help opens: the address fixed at build time, or, without one, the help page shipped
// with the program, beside it or where it was installed.
std::string HelpAddress();
