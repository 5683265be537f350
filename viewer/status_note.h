// A note over the status bar for a few seconds: the clip just written, the frame just saved, or
// why neither could be.
#pragma once

#include <string>

#include "viewer/viewer_state.h"

// Our own timer id, apart from the ones the builds share.
inline constexpr int kNoteTimer = 561;
// How long a note stands over the status bar.
inline constexpr int kNoteMs = 4000;

// Shows the text over the whole bar, the whole path of the file it names (if any) as its
// tooltip and description, until the note timer ends it.
void ShowNote(ViewerState& state, const std::string& text, const std::string& path = "");
// The note timer's end: the bar's parts again.
void EndNote(ViewerState& state);
