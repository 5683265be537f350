// Starting a viewer program.
#include "apps/viewer_main.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "apps/record_clip.h"
#include "apps/whole_screen_command_line.h"
#include "pictures/decoder_child.h"
#include "system/picture_formats.h"
#include "viewer/main_dialog.h"
#include "viewer/settings_file.h"
#include "viewer/whole_screen.h"

namespace {

// A recording answers before the windowing system starts: it needs no display.
std::optional<int> RecordIfAsked(int argc, char** argv, const ProgramAbout& about,
                                 const ViewerBuild& build) {
    const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    if (TextRequest(arguments) != StartAction::Run || !AsksForRecording(arguments))
        return std::nullopt;
    std::string problem;
    const std::optional<RecordRequest> request = ReadRecordCommandLine(arguments, true, problem);
    if (!request) {
        std::fputs(TryHelpText(about, problem).c_str(), stderr);
        return 2;
    }
    return RecordClip(*request, build, SettingsPath(), about.name);
}

}  // namespace

int ViewerMain(int argc, char** argv, const ProgramAbout& about, const ViewerBuild& build) {
    if (const std::optional<int> recorded = RecordIfAsked(argc, argv, about, build))
        return *recorded;
    // "a BMP, JPEG, PNG or GIF file": the formats the build opens.
    const std::string pictures =
        "a " + PictureFormatNames(PictureFormatsOf(build.decodesAllFormats), "or") + " file";
    ProgramAbout viewer = about;
    viewer.picture = pictures.c_str();
    // The whole screen's options are answered before the windowing layer starts, so their
    // mistakes need no display.
    WholeScreenRequest whole;
    if (!viewer.moreOptions.empty()) {
        const std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
        const StartRequest early = ReadCommandLine(arguments, viewer);
        WholeScreenMistake mistake;
        const std::optional<WholeScreenRequest> read =
            early.action == StartAction::Run
                ? ReadWholeScreenRequest(early, std::getenv("XSCREENSAVER_WINDOW"), mistake)
                : std::optional<WholeScreenRequest>(WholeScreenRequest{});
        if (!read) {
            // A usage mistake points to --help; what the machine lacks is one line alone.
            const std::string line = mistake.status == 2
                                         ? TryHelpText(about, mistake.problem)
                                         : std::string(about.name) + ": " + mistake.problem + "\n";
            std::fputs(line.c_str(), stderr);
            return mistake.status;
        }
        whole = *read;
    }
    StartRequest request;
    if (const std::optional<int> exitCode = StartProgram(argc, argv, viewer, request))
        return *exitCode;
    if (whole.stop) return StopWallpaper();
    ViewerState& state = Viewer();
    state.StartPicture = whole.picture.empty() ? request.picture : whole.picture;
    state.Water = whole.water;
    state.Steps = whole.steps;
    // The first picture's decoder starts and puts its sandbox in place while the windows are made.
    StartDecoderAhead(build.decodesAllFormats ? PictureKinds::All : PictureKinds::BitmapsOnly);
    switch (whole.place) {
        case PlaceKind::Window:
            break;
        case PlaceKind::Screensaver:
            return WholeScreenEntry(build, kScreensaverPlace);
        case PlaceKind::Wallpaper:
            return WholeScreenEntry(build, kWallpaperPlace);
    }
    return MainEntry(build);
}
