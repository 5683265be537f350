// Recording what the display shows: Ctrl+Shift+R starts a clip in the user's videos folder and
// stops it; every shown frame goes to the encoder's queue, and a frame the encoder has no room
// for is skipped and counted rather than holding the animation up.
#pragma once

#include <ctime>
#include <string>

#include "media/clip_formats.h"
#include "viewer/viewer_state.h"

// The caption's addition while recording.
inline constexpr const char* kRecordingCaption = " - recording";
// RecordFormat's value when the settings name none, or none we write.
inline constexpr const char* kDefaultRecordFormat = "webm";

// Starts a recording, or stops the one running.
void ToggleRecording(ViewerState& state);
// Ends a running recording, finishing its clip.
void StopRecording(ViewerState& state);
bool IsRecording(const ViewerState& state);
// After a frame is shown: into the queue while recording. A display that changed size ends
// the clip, which has one size.
void RecordShownFrame(ViewerState& state);

// "plashwell-20261225-130501.webm" for that local time; a numbered format's name holds %04d.
std::string ClipName(const std::tm& local, const ClipFormat& format);
// The format RecordFormat names ("webm", ".mp4", any case), else the default's.
const ClipFormat& RecordFormatOf(const std::string& value);
