// Starting the windowing layer once per process, before any window exists.
#pragma once

#include <string>

// Starts the user-interface system for this process. Safe to call more than once. Takes the
// windowing system's own options (-platform, -display ...) out of argv and argc.
void InitPlatform(int& argc, char** argv);
// The program's name and version as the desktop sees them; the name is also that of its
// desktop entry, so windows match their menu entry and icon.
void SetProgramIdentity(const std::string& name, const std::string& version);
