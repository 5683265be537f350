// Timers by window and id: WM_TIMER arrives at the window every period, also while a modal
// loop (a menu, a file dialog, moving the window) runs.
#pragma once

#include "platform/window.h"

// Starts the timer, or restarts an existing one with the new period.
void SetTimer(WindowHandle window, WParam id, int milliseconds);
void KillTimer(WindowHandle window, WParam id);
