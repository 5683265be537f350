// Starting the windowing layer once per process, before any window exists.
#pragma once

// Starts the user-interface system for this process. Safe to call more than once.
void InitPlatform(int& argc, char** argv);
