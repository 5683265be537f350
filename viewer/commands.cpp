// One handler routine per command, chosen through the build's command table.
#include "viewer/commands.h"

#include "platform/accelerators.h"
#include "platform/message_box.h"
#include "platform/url_opener.h"
#include "system/data_places.h"
#include "viewer/data_map.h"
#include "viewer/display_geometry.h"
#include "viewer/display_recording.h"
#include "viewer/folder_step.h"
#include "viewer/frame_saving.h"
#include "viewer/help_address.h"
#include "viewer/image_choosing.h"
#include "viewer/image_loading.h"
#include "viewer/main_toolbar.h"
#include "viewer/trackbar_panel.h"

namespace {

void New(ViewerState& state) {
    // Also when the dialog was cancelled: the ripples go either way. A picture being decoded is
    // laid out when it comes.
    if (!SelectAndLoad(state)) ResizeWindow(state);
}

void Copy(ViewerState& state) {
    CopyDisplayToClipboard(state);
}

void Clear(ViewerState& state) {
    ResizeWindow(state);
}

void Fit(ViewerState& state) {
    FitDialog(state);
}

void Lock(ViewerState& state) {
    state.LockImage = Toggled(state.LockImage);
}

void Rain(ViewerState& state) {
    state.RainOn = Toggled(state.RainOn);
}

void Map(ViewerState& state) {
    state.MapShown = Toggled(state.MapShown);
    if (state.MapShown != 0) {
        DisplayMap(state);
    } else {
        // The window's own end resets MapShown and runs SetMenus.
        DestroyWindow(state.MapWindow);
    }
}

void Gray(ViewerState& state) {
    state.GrayScale = Toggled(state.GrayScale);
    if (!LoadBgImage(state)) ResizeWindow(state);
}

// Next and the keys' steps through the folder: the picture the step reaches is shown.
void StepThroughFolder(ViewerState& state, FolderStep step) {
    ViewInFolder(state, step);
    if (!LoadBgImage(state)) ResizeWindow(state);
}

void Next(ViewerState& state) {
    StepThroughFolder(state, FolderStep::Next);
}

void TogglePanel(ViewerState& state) {
    state.ShowTrackBars = Toggled(state.ShowTrackBars);
    ShowSettings(state);
    ResizeWindow(state);
}

void Help(ViewerState& state) {
    // Fixed when the program was built; nothing the user edits can change what is opened.
    if (OpenUrl(HelpAddress())) return;
    const std::string page = *kHelpAddress != '\0' ? kHelpAddress : ProgramDataPlaces().helpPage;
    ShowMessageBox(state.MainDialog, GetWindowText(state.MainDialog),
                   "No program to show the help page was found. The page is:\n" + page);
}

// The drop-down's item is the data map menu's own, so the map's handler runs it.
void MapAsColor(ViewerState& state) {
    RunMapCommand(state, kMapImageCommand);
}

// Every command has its handler: a command missing here stops the build (-Werror=switch).
void RunHandler(ViewerState& state, Command command) {
    switch (command) {
        case Command::New:
            return New(state);
        case Command::Copy:
            return Copy(state);
        case Command::Clear:
            return Clear(state);
        case Command::Fit:
            return Fit(state);
        case Command::Lock:
            return Lock(state);
        case Command::Rain:
            return Rain(state);
        case Command::Map:
            return Map(state);
        case Command::Gray:
            return Gray(state);
        case Command::Next:
            return Next(state);
        case Command::Settings:
            return TogglePanel(state);
        case Command::Help:
            return Help(state);
        case Command::ApplyDefaults:
            return ApplyDefaultSettings(state);
        case Command::MapAsColor:
            return MapAsColor(state);
        case Command::Record:
            return ToggleRecording(state);
        case Command::Previous:
            return StepThroughFolder(state, FolderStep::Previous);
        case Command::First:
            return StepThroughFolder(state, FolderStep::First);
        case Command::Last:
            return StepThroughFolder(state, FolderStep::Last);
        case Command::SaveFrame:
            return SaveDisplayFrame(state);
        case Command::FolderStep:
            ToggleFolderStep(state);
            return SetMenus(state);
    }
}

}  // namespace

std::string HelpAddress() {
    if (*kHelpAddress != '\0') return kHelpAddress;
    return FileAddress(ProgramDataPlaces().helpPage);
}

void BuildAccel(ViewerState& state) {
    AttachAccelerators(state.MainDialog, CreateAcceleratorTable(state.build->commands.keys));
}

void RunCommand(ViewerState& state, int id) {
    const CommandRow* row = FindCommand(state.build->commands, id);
    if (row == nullptr) return;
    RunHandler(state, row->command);
    // A click flipped the button's own mark, a key or a menu did not: either way the button
    // shows its flag afterwards, so it never looks pressed while the flag is off.
    if (row->button == ButtonKind::Check) CheckToolbarButtons(state);
}

void SetMenus(ViewerState& state) {
    CheckToolbarButtons(state);
    if (const CommandRow* step = FindCommand(state.build->commands, Command::FolderStep))
        SetMenuItemState(state.SettingsMenu, step->id, FolderStepping(state) ? MFS_CHECKED : 0);
    if (state.build->hasDataMap) CheckMapMenu(state);
}
