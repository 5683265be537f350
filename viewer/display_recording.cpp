// The display's recording: its clip, its queue, the caption and the status bar's note.
#include "viewer/display_recording.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "media/encoding_thread.h"
#include "system/clock.h"
#include "system/files.h"
#include "system/user_dirs.h"
#include "viewer/status_note.h"
#include "viewer/water_tick.h"

struct DisplayRecording {
    std::unique_ptr<EncodingThread> encoder;
    std::string name;
    std::string path;  // the folder's and the name
    int displayW = 0;  // the display's size when the clip began
    int displayH = 0;
    int width = 0;  // the clip's: the display, cut to even sizes where the codec needs them
    int height = 0;
};

namespace {

void MarkCaption(ViewerState& state, bool recording) {
    std::string caption = GetWindowText(state.MainDialog);
    const std::string mark = kRecordingCaption;
    if (caption.ends_with(mark)) caption.resize(caption.size() - mark.size());
    SetWindowText(state.MainDialog, recording ? caption + mark : caption);
}

void StartRecording(ViewerState& state) {
    const ClipFormat& format = RecordFormatOf(state.RecordFormat);
    auto recording = std::make_shared<DisplayRecording>();
    recording->displayW = state.DisplayW;
    recording->displayH = state.DisplayH;
    recording->width = format.evenSize ? state.DisplayW & ~1 : state.DisplayW;
    recording->height = format.evenSize ? state.DisplayH & ~1 : state.DisplayH;
    if (recording->width < 2 || recording->height < 2) {
        ShowNote(state, "nothing to record");
        return;
    }
    const std::string folder = VideosFolder();
    CreateFolderPath(folder);
    recording->name = ClipName(LocalNow(), format);
    recording->path = folder + "/" + recording->name;
    std::string problem;
    std::unique_ptr<ClipWriter> writer =
        ClipWriter::Open({recording->path, &format, recording->width, recording->height,
                          TickRate(state.Params), nullptr},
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
        note += " (" + std::to_string(skipped) + " of " +
                std::to_string(skipped + recording->encoder->Encoded()) +
                " frames skipped: the encoder fell behind)";
    }
    ShowNote(state, note, recording->path);
}

void RecordShownFrame(ViewerState& state) {
    if (!IsRecording(state)) return;
    DisplayRecording& recording = *state.Recording;
    if (state.DisplayW != recording.displayW || state.DisplayH != recording.displayH ||
        state.OutSnapshot.Pixels() == nullptr) {
        StopRecording(state);
        return;
    }
    recording.encoder->TryPush(state.OutSnapshot.Pixels(), state.DisplayW);
}

std::string ClipName(const std::tm& local, const ClipFormat& format) {
    return StampedFileStem(local) + (format.numbered ? "-%04d" : "") + format.extension;
}

const ClipFormat& RecordFormatOf(const std::string& value) {
    std::string name = value;
    if (!name.empty() && name.front() != '.') name.insert(name.begin(), '.');
    if (const ClipFormat* format = FormatForPath("clip" + name)) return *format;
    return *FormatForPath(std::string("clip.") + kDefaultRecordFormat);
}
