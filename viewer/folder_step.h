// Pictures that change by themselves: every so many seconds the next picture of a folder, in
// the order Next walks it or shuffled, the water keeping its heights across the change.
#pragma once

#include <string>
#include <vector>

#include "viewer/viewer_state.h"

// The timer of the step, beside the frame timer.
inline constexpr int kFolderStepTimer = 568;

// The pictures of the folder in the order the step shows them: the viewer's natural order, or
// with shuffle a random one (from the seed) holding each name once.
std::vector<std::string> StepOrder(const ViewerState& state, const std::string& folder,
                                   bool shuffle, std::uint32_t seed);

// Starts the step the state's Steps ask for (nothing when they name no folder) and shows its
// first picture; a folder without a picture that reads says so on standard error and keeps
// the placeholder.
void StartFolderStep(ViewerState& state);
void StopFolderStep(ViewerState& state);
bool FolderStepping(const ViewerState& state);
// The viewer's command: stops the step, or starts it on the shown picture's folder (the images
// folder when it has none), from the picture after the shown one, the first change one period
// later.
void ToggleFolderStep(ViewerState& state);
// The next picture, as the step's timer asks for it: decoded while the water moves, and taken
// when it arrives (TakeFolderPicture); one that fails is skipped with its line on standard
// error; after the last the order starts again (shuffled anew).
void StepFolder(ViewerState& state);
// Whether the picture decoding is the step's.
bool FolderPictureDue(const ViewerState& state);
// kPictureArrived: the step's picture taken, the water keeping its heights where the display
// keeps its size, one that failed passed over for the next; any other laid out afresh. The
// new picture changes what is shown: the frame timer runs again if it slept.
void TakeArrivedPicture(ViewerState& state);
