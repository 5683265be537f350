// The mouse on the display: the left button stirs the water, a right click centres the data
// map's region on the point. The compact build takes the same stirring through the main dialog.
#pragma once

#include <cstdint>

#include "platform/coordinates.h"
#include "viewer/viewer_state.h"

// The display control's window procedure while the dialog lives; passes every message on to
// the control's own procedure.
std::intptr_t NewGraphicProc(WindowHandle window, std::uint32_t message, WParam wParam,
                             LParam lParam);
// Puts NewGraphicProc in place (keeping the old procedure in OldDisplayProc) in the build
// whose display takes its own mouse input, and gives the control its own procedure back.
void InstallDisplayMouse(ViewerState& state);
void RemoveDisplayMouse(ViewerState& state);

// A mouse message in display coordinates (x and y in lParam, the buttons in wParam): one
// splash while the left button is down and the picture is not locked. Any window that takes
// the display's mouse input can hand its moves and presses here.
void StirWater(ViewerState& state, WParam buttons, LParam point);
// The same at a display position.
void StirWaterAt(ViewerState& state, WParam buttons, int x, int y);
// A press or move over the main dialog, at a position of its client area: in the build whose
// display leaves its mouse input to the dialog, it stirs the water under the point (the
// display's place taken off); in the other build the dialog's own area stirs nothing.
void DialogMouse(ViewerState& state, WParam buttons, LParam point);
// Centres the data map's region on a point of the display, while the map is shown.
void CentreMapRegion(ViewerState& state, Point display);
