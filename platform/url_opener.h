// Opening an address with the desktop's URL opener (the default browser for a web page or a
// local HTML file). Asynchronous: nothing waits for the browser, and a failure shows nothing.
#pragma once

#include <functional>
#include <string>

void OpenUrl(const std::string& address);
// Tests put a function of their own in the opener's place; an empty function gives the
// desktop's opener back.
void SetUrlOpener(std::function<void(const std::string&)> opener);
