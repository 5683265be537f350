// The data map: a second window, owned by the main window, that shows a region of the display
// magnified, with a popup menu of modes and sizes and a place kept relative to the main window.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/viewer_state.h"

// Creates the map window at its stored place, relative to the main window's client area, and
// shows it; returns at once. MapShown is already 1.
void DisplayMap(ViewerState& state);
std::intptr_t MapDlgProc(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// A new popup menu in MapMenu, every item enabled and unchecked.
void CreateMapMenu(ViewerState& state);
// Clamps the map size to the display, clears the canvas and sizes it to the grid of cells, and
// sets the caption.
void ApplyMap(ViewerState& state);
// The map display fills the client area; then the map is drawn.
void ResizeMap(ViewerState& state);
// The window's client area becomes exactly the grid of cells (within the screens).
void FitMapDialog(ViewerState& state);
// A menu command of the map window; an id it does not know does nothing.
void RunMapCommand(ViewerState& state, int id);
// Checks the menu's on/off items whose flag is on and the sizes in use; every other of them
// becomes enabled and unchecked. Nothing while no map menu exists.
void CheckMapMenu(const ViewerState& state);

// "Plashwell Data Map     Map Size:  50 x 50   Cell Size: 10 x 10"
std::string MapCaption(const ViewerState& state);
// The grid of cells in pixels, each edge within 0 .. the largest int.
CanvasSize MapCanvasSize(const ViewerState& state);
