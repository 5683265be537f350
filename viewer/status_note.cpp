// The status bar's note and the timer that ends it.
#include "viewer/status_note.h"

#include "platform/controls.h"
#include "platform/timer.h"

void ShowNote(ViewerState& state, const std::string& text, const std::string& path) {
    ShowStatusNote(state.StatusBar, "  " + text, path);
    SetTimer(state.MainDialog, kNoteTimer, kNoteMs);
}

void EndNote(ViewerState& state) {
    KillTimer(state.MainDialog, kNoteTimer);
    ShowStatusNote(state.StatusBar, "", "");
}
