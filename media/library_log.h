// FFmpeg's own messages: the encoders' and filters' chatter would bury the program's lines, so
// only their errors are let through.
#pragma once

void QuietLibraryLog();
