// Opening an address with the desktop's URL opener (the default browser for a web page or a
// local HTML file). Nothing waits for the browser.
#pragma once

#include <functional>
#include <string>

// Hands the address to Qt's opener: the desktop portal inside a sandbox, else the desktop's
// own opener ("xdg-open") or a browser found on the search path. False when there is none to
// hand it to; an opener that starts but then finds no browser is not seen.
bool OpenUrl(const std::string& address);
// Tests put a function of their own in the opener's place (it counts as opened); an empty
// function gives the desktop's opener back.
void SetUrlOpener(std::function<void(const std::string&)> opener);
