// Telling the user what the program could not do: a message box over a window.
#pragma once

#include <string>

#include "platform/window.h"

// Shows the text in a box over the owner and waits for its OK (timers keep firing); the text
// can be selected and copied.
void ShowMessageBox(WindowHandle owner, const std::string& caption, const std::string& text);
