// The recording's checks and its frame loop.
#include "apps/record_clip.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "apps/record_progress.h"
#include "engine/ripple_field.h"
#include "media/clip_file.h"
#include "media/clip_formats.h"
#include "media/clip_palette.h"
#include "media/encoding_thread.h"
#include "media/frame_times.h"
#include "viewer/water_tick.h"
#include "viewer/windowless_water.h"

namespace {

// Turns a recording request into a clip on disk. The file name and a size asked for are tested
// before any water exists; StartWater then builds the first frame's state, and a loop advances the
// water, renders it and pushes the pixels to an encoding thread. A palette format runs through the
// frames twice, once to sample colours and once, from a rebuilt state, to write. This flag is set
// by the signal handler and polled by both loops between frames.
volatile std::sig_atomic_t stopAsked = 0;

// A signal handler may do very little, so it only stores to a volatile sig_atomic_t and leaves the
// stopping to the loops.
void AskToStop(int) {
    stopAsked = 1;
}

// SIGINT and SIGTERM stop the frames, not the program, while they are caught.
class StopSignals {
  public:
    StopSignals() {
        // Cleared before the handlers go in, so a stop left from an earlier recording in this
        // process can't end the new one at its first frame.
        stopAsked = 0;
        struct sigaction action {};
        action.sa_handler = AskToStop;
        sigemptyset(&action.sa_mask);
        sigaction(SIGINT, &action, &oldInt_);
        sigaction(SIGTERM, &action, &oldTerm_);
    }
    ~StopSignals() {
        sigaction(SIGINT, &oldInt_, nullptr);
        sigaction(SIGTERM, &oldTerm_, nullptr);
    }
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

  private:
    struct sigaction oldInt_ {};
    struct sigaction oldTerm_ {};
};

// What is wrong with the clip's file name, or nothing.
std::string FileProblem(const RecordRequest& request, const ClipFormat* format) {
    namespace fs = std::filesystem;
    const std::string& out = request.out;
    if (format == nullptr)
        return "'" + out + "': unknown kind of clip; the name ends in one of " + FormatList();
    if (format->numbered && !HasFramePattern(out))
        return "'" + out + "': a .png sequence needs one %d in its name, like frame-%04d.png";
    const fs::path path(out);
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code error;
    if (!fs::is_directory(folder, error)) return "no folder '" + folder.string() + "'";
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot write in the folder '" + folder.string() + "'";
    const std::string first = format->numbered ? NumberedName(out, 1) : out;
    // Whatever is not a regular file stays as it is, --force or not: a device, a FIFO, a link.
    if (std::string problem = NotReplaceable(first); !problem.empty()) return problem;
    if (fs::exists(fs::symlink_status(first, error)) && !request.force)
        return "'" + first + "' exists; --force replaces it";
    return {};
}

WaterSetup SetupFor(const RecordRequest& request, const ViewerBuild& build,
                    const ClipFormat& format, const std::string& iniPath) {
    WaterSetup setup;
    setup.build = &build;
    setup.iniPath = iniPath;
    setup.picture = request.picture;
    setup.frameW = request.width;
    setup.frameH = request.height;
    setup.format = &format;
    setup.decay = request.decay;
    setup.ripRad = request.ripRad;
    setup.disturb = request.disturb;
    setup.refract = request.refract;
    if (request.rain) setup.rain = true;
    if (request.gray) setup.gray = true;
    return setup;
}

// A frame a tick of the stored Interval, unless asked otherwise.
int FramesPerSecond(const RecordRequest& request, const ViewerState& state) {
    return request.fps.value_or(TickRate(state.Params));
}

void SplashStart(ViewerState& state, const RecordRequest& request) {
    const RippleParams& p = state.Params;
    // With no drops and no rain the water would stay flat, so one drop falls in the middle, at
    // 320,240 on a 640x480 display. With rain and no drops, nothing falls here.
    if (request.drops.empty() && state.RainOn == 0) {
        Splash(state.Field, state.DisplayW / 2, state.DisplayH / 2, p.RipRad, p.Disturb);
        return;
    }
    for (const auto& [x, y] : request.drops) Splash(state.Field, x, y, p.RipRad, p.Disturb);
}

// The water at its first frame: the settings and the picture fitted into the frame, the rain
// seeded, the first drops fallen.
bool StartWater(ViewerState& state, WaterFrame& frame, const WaterSetup& setup,
                const RecordRequest& request, std::uint32_t seed, std::string& problem,
                std::string* note = nullptr) {
    const bool prepared = PrepareWindowlessWater(state, setup, frame, problem, note);
    ReleaseWindowlessWater(state);  // the snapshots hold what the frames need
    if (!prepared) return false;
    SeedRain(seed);
    SplashStart(state, request);
    return true;
}

}  // namespace

int RecordClip(const RecordRequest& request, const ViewerBuild& build, const std::string& iniPath,
               const std::string& programName) {
    auto fail = [&](const std::string& problem) {
        std::fprintf(stderr, "%s: %s\n", programName.c_str(), problem.c_str());
        return 1;
    };
    const ClipFormat* format = FormatForPath(request.out);
    if (const std::string problem = FileProblem(request, format); !problem.empty())
        return fail(problem);
    if (request.width != 0 || request.height != 0) {
        if (const std::string problem = ClipSizeProblem(request.width, request.height, *format);
            !problem.empty())
            return fail(problem);
    }

    // Both passes of a palette format start from the same water: the same seed, the same drops.
    const std::uint32_t seed = request.seed.value_or(std::random_device{}());
    const WaterSetup setup = SetupFor(request, build, *format, iniPath);
    ViewerState state;
    WaterFrame frame;
    std::string problem;
    std::string note;  // the picture taken in place of a missing stored one
    if (!StartWater(state, frame, setup, request, seed, problem, &note)) return fail(problem);
    if (!note.empty()) std::fprintf(stderr, "%s: %s\n", programName.c_str(), note.c_str());

    const int fps = FramesPerSecond(request, state);
    const int total = std::max(1, static_cast<int>(std::lround(request.seconds * fps)));
    if (const int most = FrameTimes::MostPerSecond(*format); most > 0 && fps > most) {
        std::fprintf(stderr,
                     "%s: a %s shows at most %d frames a second: of %d a second, those "
                     "falling between are left out and the clip keeps its length\n",
                     programName.c_str(), format->extension, most, fps);
    }
    const StopSignals signals;
    ProgressReport progress(total, ::isatty(STDERR_FILENO) != 0);
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    // A GIF's palette is made from every frame first; the frames are then rendered again, so
    // none of them needs keeping.
    int frames = total;
    std::shared_ptr<const ClipPalette> palette;
    if (format->palette) {
        std::unique_ptr<PaletteSampler> sampler =
            PaletteSampler::Make(frame.width, frame.height, fps, problem);
        if (sampler == nullptr) return fail(problem);
        progress.StartPass("colours", elapsed());
        int sampled = 0;
        while (sampled < total && stopAsked == 0) {
            AdvanceWater(state);
            if (!sampler->AddFrame(FramePixels(state, frame), frame.width)) break;
            progress.Frame(++sampled, elapsed());
        }
        palette = sampler->Finish(problem);
        if (palette == nullptr) return fail(problem);
        frames = sampled;
        stopAsked = 0;  // a stop while sampling still writes the frames sampled
        state = ViewerState{};
        if (!StartWater(state, frame, setup, request, seed, problem)) return fail(problem);
    }

    std::unique_ptr<ClipWriter> writer = ClipWriter::Open(
        {.path = request.out,
         .format = format,
         .width = frame.width,
         .height = frame.height,
         .fps = fps,
         .placement = request.force ? ClipPlacement::Replace : ClipPlacement::NewName,
         .palette = palette},
        problem);
    if (writer == nullptr) return fail(problem);
    EncodingThread encoder(std::move(writer), frame.width, frame.height,
                           QueueDepthFor(frame.width, frame.height));
    // The queue's slots hold the black around the display: no frame of its own is made.
    std::vector<std::uint32_t>().swap(frame.pixels);
    encoder.SetPicturePlace(state.OffsetX, state.OffsetY, state.DisplayW, state.DisplayH);
    progress.StartPass("frames", elapsed());
    int done = 0;
    while (done < frames && stopAsked == 0) {
        AdvanceWater(state);
        if (!encoder.Push(state.OutSnapshot.Pixels(), state.DisplayW, done)) break;
        ++done;
        progress.Frame(done, elapsed());
    }
    if (!encoder.Finish(done, problem)) {
        progress.Done(programName + ": " + problem);
        return 1;
    }
    char line[512];
    const double seconds = static_cast<double>(done) / fps;
    if (done < total) {
        std::snprintf(line, sizeof line, "Stopped: %s holds the first %d of %d frames (%.2f s)",
                      request.out.c_str(), done, total, seconds);
    } else {
        std::snprintf(line, sizeof line, "Wrote %s: %d frames, %.2f s, %dx%d at %d fps in %.1f s",
                      request.out.c_str(), done, seconds, frame.width, frame.height, fps,
                      elapsed());
    }
    std::string said = line;
    if (const int leftOut = encoder.LeftOut(); leftOut > 0) {
        said += " (" + std::to_string(done - leftOut) + " kept, " + std::to_string(leftOut) +
                " left out between them)";
    }
    progress.Done(said);
    return 0;
}
