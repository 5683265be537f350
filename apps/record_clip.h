// Recording a clip from the command line: the checks on the clip's file and size, the
// windowless water, and its frames rendered while the encoder works on the ones before.
#pragma once

#include <string>

#include "apps/record_command_line.h"
#include "viewer/viewer_build.h"

// Records as asked, reading the settings at iniPath, and tells how it went on standard error
// (each problem one line, prefixed with the program's name). SIGINT and SIGTERM end it early
// with a finished clip of the frames done. Returns 0, or 1 when there is no clip, and then
// nothing is left on disk.
int RecordClip(const RecordRequest& request, const ViewerBuild& build, const std::string& iniPath,
               const std::string& programName);
