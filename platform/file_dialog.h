// The file dialogs: the open dialog picks one existing file, the save dialog names one. Both
// are the desktop's own chooser wherever the session offers one (a portal, GTK), else Qt's.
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
    std::string defaultSuffix;          // the save dialog's: added to a name typed without one
};

// Shows the dialog until the user chooses or cancels. The full path of the chosen file
// (UTF-8), or empty when cancelled. The current directory stays as it was.
std::string GetOpenFileName(const OpenFileRequest& request);
// The save dialog: the same, for a file to write; an existing one is replaced only once the
// user has said so.
std::string GetSaveFileName(const OpenFileRequest& request);

// Whether the dialogs ask the platform of that name (Qt's: "xcb", "wayland", "offscreen") for
// the desktop's own chooser. Qt's own dialog shows where none is offered.
bool AsksForDesktopDialog(const std::string& platformName);

// What a dialog (Qt's own) shows, for a test that answers it in place of a user.
struct OpenFileDialogView {
    bool saving = false;  // the save dialog
    std::string title;
    Rect outer;  // frame included, on the screen
    bool modalToOwner = false;
    bool ownedByOwner = false;
    bool existingFilesOnly = false;
    std::string folder;
    std::string nameBox;
    std::vector<std::string> filters;  // the filter texts offered
    std::vector<std::string> listed;   // names listed in the folder, files and folders
    // The detail view's columns (name, size, type, date) whose text is cut short.
    std::vector<std::string> cutColumns;
};
// The answer: a name typed into the name box and confirmed (Open, or Save), as a user does,
// or cancel.
struct OpenFileAnswer {
    bool cancel = false;
    std::string typed;
};
// Once set, every dialog calls it when its folder has been listed, and is answered by it;
// an answer the dialog refuses (a missing file) makes it ask again with what it then shows.
// An empty function gives the dialog back to the user.
void SetOpenFileResponder(std::function<OpenFileAnswer(const OpenFileDialogView&)> responder);
