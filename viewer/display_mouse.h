// The mouse on the display: the left button stirs the water, a right click centres the data
// map's region on the point.
#pragma once

#include <cstdint>

#include "platform/coordinates.h"
#include "viewer/viewer_state.h"

// The display control's window procedure while the dialog lives; passes every message on to
// the control's own procedure.
std::intptr_t NewGraphicProc(WindowHandle window, std::uint32_t message, WParam wParam,
                             LParam lParam);
// Puts NewGraphicProc in place (keeping the old procedure in OldDisplayProc), and gives the
// control its own procedure back.
void InstallDisplayMouse(ViewerState& state);
void RemoveDisplayMouse(ViewerState& state);

// A mouse message in display coordinates (x and y in lParam, the buttons in wParam): one
// splash while the left button is down and the picture is not locked. Any window that takes
// the display's mouse input can hand its moves and presses here.
void StirWater(ViewerState& state, WParam buttons, LParam point);
// Centres the data map's region on a point of the display, while the map is shown.
void CentreMapRegion(ViewerState& state, Point display);
