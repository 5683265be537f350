// The main viewer's toolbar, its tooltips and the Settings drop-down menu, built from the
// build's command table.
#pragma once

#include "platform/messages.h"
#include "viewer/viewer_state.h"

// Builds the image list, the toolbar with its buttons, and SettingsMenu.
void CreateToolbar(ViewerState& state);
// WM_NOTIFY: a button's tooltip text, or the Settings arrow's drop-down menu.
void ToolbarNotify(ViewerState& state, LParam notification);
// Brings the check buttons in line with their flags, posted, so they apply after the current
// message.
void CheckToolbarButtons(const ViewerState& state);
