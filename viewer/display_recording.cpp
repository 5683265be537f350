// The display's recording: its clip, its queue, the caption and the status bar's note.
#include "viewer/display_recording.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "media/encoding_thread.h"
#include "platform/controls.h"
#include "platform/timer.h"
#include "system/files.h"
#include "system/videos_folder.h"
#include "viewer/image_choosing.h"
#include "viewer/water_tick.h"

// One clip from start to finish. ViewerState holds it only while recording, so a non-null
// Recording is itself the recording flag.
struct DisplayRecording {
    std::unique_ptr<EncodingThread> encoder;
    std::string name;
    int displayW = 0;  // the display's size when the clip began
    int displayH = 0;
    int width = 0;  // the clip's: the display, cut to even sizes where the codec needs them
    int height = 0;
};

namespace {

// The text stays until EndRecordingNote stops the timer and puts the picture's name back.
void ShowNote(ViewerState& state, const std::string& text) {
    SetStatusText(state.StatusBar, 3, "  " + text);
    SetTimer(state.MainDialog, kRecordingNoteTimer, kRecordingNoteMs);
}

// An existing mark is cut off before one is added, so repeated calls never stack it.
void MarkCaption(ViewerState& state, bool recording) {
    std::string caption = GetWindowText(state.MainDialog);
    const std::string mark = kRecordingCaption;
    if (caption.ends_with(mark)) caption.resize(caption.size() - mark.size());
    SetWindowText(state.MainDialog, recording ? caption + mark : caption);
}

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Recording is set only once the writer and the encoder exist, so each early return leaves the
// viewer not recording, with a note saying why.
void StartRecording(ViewerState& state) {
    const ClipFormat& format = RecordFormatOf(state.RecordFormat);
    auto recording = std::make_shared<DisplayRecording>();
    recording->displayW = state.DisplayW;
    recording->displayH = state.DisplayH;
    // Clearing the lowest bit rounds down to even: a display 501 wide gives a clip 500 wide, and
    // one of 1 gives 0, which the test below turns away.
    recording->width = format.evenSize ? state.DisplayW & ~1 : state.DisplayW;
    recording->height = format.evenSize ? state.DisplayH & ~1 : state.DisplayH;
    if (recording->width < 2 || recording->height < 2) {
        ShowNote(state, "nothing to record");
        return;
    }
    const std::string folder = VideosFolder();
    CreateFolderPath(folder);
    recording->name = ClipName(LocalNow(), format);
    std::string problem;
    std::unique_ptr<ClipWriter> writer =
        ClipWriter::Open({folder + "/" + recording->name, &format, recording->width,
                          recording->height, TickRate(state.Params), nullptr},
                         problem);
    if (writer == nullptr) {
        ShowNote(state, "cannot record: " + problem);
        return;
    }
    recording->encoder =
        std::make_unique<EncodingThread>(std::move(writer), recording->width, recording->height,
                                         QueueDepthFor(recording->width, recording->height));
    state.Recording = std::move(recording);
    MarkCaption(state, true);
}

}  // namespace

void ToggleRecording(ViewerState& state) {
    if (IsRecording(state)) {
        StopRecording(state);
    } else {
        StartRecording(state);
    }
}

bool IsRecording(const ViewerState& state) {
    return state.Recording != nullptr;
}

// The clip is taken out of the state first, so IsRecording is already false while Finish runs; the
// local pointer keeps the encoder alive for the counts read afterwards.
void StopRecording(ViewerState& state) {
    if (!IsRecording(state)) return;
    const std::shared_ptr<DisplayRecording> recording = std::move(state.Recording);
    state.Recording.reset();
    MarkCaption(state, false);
    std::string problem;
    if (!recording->encoder->Finish(problem)) {
        ShowNote(state, "cannot record: " + problem);
        return;
    }
    const int skipped = recording->encoder->Skipped();
    std::string note = recording->name;
    if (skipped > 0) {
        // With 3 frames skipped and 97 encoded this reads "3 of 100 frames skipped".
        note += " (" + std::to_string(skipped) + " of " +
                std::to_string(skipped + recording->encoder->Encoded()) +
                " frames skipped: the encoder fell behind)";
    }
    ShowNote(state, note);
}

void RecordShownFrame(ViewerState& state) {
    if (!IsRecording(state)) return;
    DisplayRecording& recording = *state.Recording;
    // Compared with the display's size at the start, not the clip's: for a 501 wide display cut to
    // 500, the clip's width would differ at the first frame and end the recording.
    if (state.DisplayW != recording.displayW || state.DisplayH != recording.displayH ||
        state.OutSnapshot.Pixels() == nullptr) {
        // StopRecording lets go of the object the reference above names, so nothing may use it
        // afterwards.
        StopRecording(state);
        return;
    }
    // The width passed is the display's, since the snapshot's rows keep that length even where the
    // clip is a pixel narrower.
    recording.encoder->TryPush(state.OutSnapshot.Pixels(), state.DisplayW);
}

void EndRecordingNote(ViewerState& state) {
    KillTimer(state.MainDialog, kRecordingNoteTimer);
    ShowFileName(state);
}

std::string ClipName(const std::tm& local, const ClipFormat& format) {
    char name[96];
    // The "-%04d" goes in as an argument, not as part of the format, so it reaches the name
    // unexpanded.
    std::snprintf(name, sizeof name, "plashwell-%04d%02d%02d-%02d%02d%02d%s%s",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, format.numbered ? "-%04d" : "", format.extension);
    return name;
}

// "mp4" and ".mp4" both become "clip.mp4" for the lookup. The fallback is dereferenced untested,
// so kDefaultRecordFormat must stay a format that FormatForPath knows.
const ClipFormat& RecordFormatOf(const std::string& value) {
    std::string name = value;
    if (!name.empty() && name.front() != '.') name.insert(name.begin(), '.');
    if (const ClipFormat* format = FormatForPath("clip" + name)) return *format;
    return *FormatForPath(std::string("clip.") + kDefaultRecordFormat);
}
