// The display's recording: its clip, its queue, the caption and the status bar's note.
#include "viewer/display_recording.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "media/clip_palette.h"
#include "media/encoding_thread.h"
#include "system/clock.h"
#include "system/files.h"
#include "system/user_dirs.h"
#include "viewer/status_note.h"
#include "viewer/water_tick.h"

// Frames are stamped in milliseconds of the clock since the clip began, so the clip lasts as
// long as the recording whatever the ticks' pace.
constexpr int kStampsPerSecond = 1000;

struct DisplayRecording {
    std::unique_ptr<EncodingThread> encoder;
    const ClipFormat* format = nullptr;
    std::string folder;
    std::int64_t startCount = 0;  // the performance counter when the clip began
    int displayW = 0;             // the display's size when the clip began
    int displayH = 0;
    int width = 0;  // the clip's: the display, cut to even sizes where the codec needs them
    int height = 0;
};

namespace {

// An existing mark is cut off before one is added, so repeated calls never stack it.
void MarkCaption(ViewerState& state, bool recording) {
    std::string caption = GetWindowText(state.MainDialog);
    const std::string mark = kRecordingCaption;
    if (caption.ends_with(mark)) caption.resize(caption.size() - mark.size());
    SetWindowText(state.MainDialog, recording ? caption + mark : caption);
}

std::int64_t StampNow(const DisplayRecording& recording) {
    const std::int64_t ticks = QueryPerformanceCounter() - recording.startCount;
    return ticks * kStampsPerSecond / std::max<std::int64_t>(QueryPerformanceFrequency(), 1);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "cannot record: No space left on device (cannot write plashwell-20270103-140921.mp4)": the
// reason first, where a narrow window still shows it, and the clip by its name alone.
std::string RecordingProblem(std::string problem, const std::string& folder) {
    for (std::size_t at; !folder.empty() && (at = problem.find(folder + "/")) != std::string::npos;)
        problem.erase(at, folder.size() + 1);
    const std::size_t reason = problem.rfind(": ");
    if (reason == std::string::npos) return "cannot record: " + problem;
    return "cannot record: " + problem.substr(reason + 2) + " (" + problem.substr(0, reason) + ")";
}

// A palette format's colours: the display's as the clip begins. The water only moves the
// picture's own pixels about, so they are the colours of every frame to come, and the frames
// stream to the file rather than wait for a palette of them all.
std::shared_ptr<const ClipPalette> DisplayPalette(const ViewerState& state, int width, int height,
                                                  std::string& problem) {
    std::unique_ptr<PaletteSampler> sampler =
        PaletteSampler::Make(width, height, kStampsPerSecond, problem);
    if (sampler == nullptr || !sampler->AddFrame(state.OutSnapshot.Pixels(), state.DisplayW))
        return nullptr;
    return sampler->Finish(problem);
}

void StartRecording(ViewerState& state) {
    const ClipFormat& format = RecordFormatOf(state.RecordFormat);
    auto recording = std::make_shared<DisplayRecording>();
    recording->format = &format;
    recording->displayW = state.DisplayW;
    recording->displayH = state.DisplayH;
    recording->width = format.evenSize ? state.DisplayW & ~1 : state.DisplayW;
    recording->height = format.evenSize ? state.DisplayH & ~1 : state.DisplayH;
    if (recording->width < 2 || recording->height < 2) {
        ShowNote(state, "nothing to record");
        return;
    }
    std::string problem = ClipSizeProblem(recording->width, recording->height, format);
    std::shared_ptr<const ClipPalette> palette;
    if (problem.empty() && format.palette) {
        if (state.OutSnapshot.Pixels() == nullptr) {
            ShowNote(state, "nothing to record");
            return;
        }
        palette = DisplayPalette(state, recording->width, recording->height, problem);
    }
    if (!problem.empty()) {
        ShowNote(state, "cannot record: " + problem);
        return;
    }
    const std::string folder = VideosFolder();
    recording->folder = folder;
    CreateFolderPath(folder);
    // Named when it is finished, with "-2" and on when a clip of that second is there already.
    std::unique_ptr<ClipWriter> writer =
        ClipWriter::Open({.path = folder + "/" + ClipName(LocalNow(), format),
                          .format = &format,
                          .width = recording->width,
                          .height = recording->height,
                          .fps = TickRate(state.Params),
                          .rate = kStampsPerSecond,
                          .placement = ClipPlacement::NextFreeName,
                          .palette = palette},
                         problem);
    if (writer == nullptr) {
        ShowNote(state, RecordingProblem(problem, folder));
        return;
    }
    recording->startCount = QueryPerformanceCounter();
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
    EncodingThread& encoder = *recording->encoder;
    if (!encoder.Finish(StampNow(*recording), problem)) {
        ShowNote(state, RecordingProblem(problem, recording->folder));
        return;
    }
    const int skipped = encoder.Skipped();
    const int leftOut = encoder.LeftOut();
    const int offered = skipped + leftOut + encoder.Encoded();
    std::string note = NameOf(encoder.Path());
    if (skipped > 0) {
        note += " (" + std::to_string(skipped) + " of " + std::to_string(offered) +
                " frames skipped: the encoder fell behind)";
    }
    if (leftOut > 0) {
        // Short, so the clip's name and the reason both fit the bar of a small window.
        note += " (" + std::to_string(leftOut) + " of " + std::to_string(offered) +
                " frames left out: at most " +
                std::to_string(FrameTimes::MostPerSecond(*recording->format)) + " a second)";
    }
    ShowNote(state, note, encoder.Path());
}

void RecordShownFrame(ViewerState& state) {
    if (!IsRecording(state)) return;
    DisplayRecording& recording = *state.Recording;
    if (state.DisplayW != recording.displayW || state.DisplayH != recording.displayH ||
        state.OutSnapshot.Pixels() == nullptr) {
        StopRecording(state);
        return;
    }
    recording.encoder->TryPush(state.OutSnapshot.Pixels(), state.DisplayW, StampNow(recording));
    // A full disk ends the clip at once, and the status bar says why.
    if (recording.encoder->Failed()) StopRecording(state);
}

std::string ClipName(const std::tm& local, const ClipFormat& format) {
    return StampedFileStem(local) + (format.numbered ? "-%04d" : "") + format.extension;
}

// "mp4" and ".mp4" both become "clip.mp4" for the lookup. The fallback is dereferenced untested,
// so kDefaultRecordFormat must stay a format that FormatForPath knows.
const ClipFormat& RecordFormatOf(const std::string& value) {
    std::string name = value;
    if (!name.empty() && name.front() != '.') name.insert(name.begin(), '.');
    if (const ClipFormat* format = FormatForPath("clip" + name)) return *format;
    return *FormatForPath(std::string("clip.") + kDefaultRecordFormat);
}
