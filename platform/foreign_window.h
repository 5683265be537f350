// Showing a dialog inside a window another program owns (a screensaver's window, the root
// window) and as the desktop's background, on X11: the places the water fills besides its own
// window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/surface.h"
#include "platform/window.h"

// Whether this session's windows can enter another program's window or lie under the others as
// the desktop (X11 only); false before the layer started.
bool CanDrawOnDesktop();
// The root window of the display; 0 when the session is not X11.
std::uint64_t RootWindowId();

// Makes the dialog, not yet shown, a child of the window with that id that fills it and follows
// its size (WM_SIZE), and lets the keyboard and the pointer pass through to that window, whose
// owner keeps them. onGone runs once when the window vanishes (its owner destroyed it); the
// dialog is then gone with it and the layer says nothing of it. False, with the reason, when
// the id names no window.
bool EnterForeignWindow(WindowHandle dialog, std::uint64_t id, std::string& problem,
                        void (*onGone)());

// Makes the dialog, not yet shown, the desktop's background: undecorated, covering every
// monitor, below every other window, in no task bar or pager and never focused, its pointer
// moves reported without a button (WM_MOUSEMOVE). Whenever it comes to be covered whole by
// other windows, or unmapped, or seen again, WM_SHOWWINDOW says so (wParam 0 unseen, 1 seen).
void MakeDesktopWindow(WindowHandle dialog);
// One desktop background a display: takes it over from the program that had it, which is told
// to go; onLost runs once when another takes it over in turn. False where it cannot be taken.
bool ClaimDesktopBackground(void (*onLost)());
// Tells the program whose background the display shows, if any, to go; returns once it is told.
void EndDesktopBackground();
// The whole screen as it shows now, as a new bitmap; nullptr where it cannot be read.
BitmapHandle GrabDesktop();

// Every monitor's rectangle in the dialog's client coordinates (one covering the client
// when the display reports none).
std::vector<Rect> MonitorAreas(WindowHandle dialog);
