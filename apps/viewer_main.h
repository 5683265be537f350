// The main of both viewer programs: the command line, then the viewer's dialog.
#pragma once

#include "apps/command_line.h"
#include "viewer/viewer_build.h"

// Answers the command line, naming the picture formats of the build, and, unless that ends
// the program, runs the build's main dialog with the picture it names. Returns the program's exit
// code.
int ViewerMain(int argc, char** argv, const ProgramAbout& about, const ViewerBuild& build);
