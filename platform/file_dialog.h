// The open-file dialog: modal to its owner, picks one existing file.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/coordinates.h"
#include "platform/window.h"

struct OpenFileRequest {
    WindowHandle owner = nullptr;       // blocked while the dialog is open
    Point place;                        // the dialog's outer top-left corner on the screen
    std::string title;                  // empty: the system's own title, "Open"
    std::string filterText;             // shown as it is
    std::vector<std::string> patterns;  // "*.jpg": the files listed, whatever their case
    std::string folder;                 // the folder it opens in
    std::string fileName;               // preset in the name box
};

// Shows the dialog until the user chooses or cancels. The full path of the chosen file
// (UTF-8), or empty when cancelled. The current directory stays as it was.
std::string GetOpenFileName(const OpenFileRequest& request);

// What the open dialog shows, for a test that answers it in place of a user.
struct OpenFileDialogView {
    std::string title;
    Rect outer;  // frame included, on the screen
    bool modalToOwner = false;
    bool ownedByOwner = false;
    bool existingFilesOnly = false;
    std::string folder;
    std::string nameBox;
    std::vector<std::string> filters;  // the filter texts offered
    std::vector<std::string> listed;   // names listed in the folder, files and folders
};
// The answer: a name typed into the name box and confirmed, as a user does, or cancel.
struct OpenFileAnswer {
    bool cancel = false;
    std::string typed;
};
// Once set, every dialog calls it when its folder has been listed, and is answered by it;
// an answer the dialog refuses (a missing file) makes it ask again with what it then shows.
// An empty function gives the dialog back to the user.
void SetOpenFileResponder(std::function<OpenFileAnswer(const OpenFileDialogView&)> responder);
