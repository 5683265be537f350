// Starting a viewer program.
#include "apps/viewer_main.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "apps/record_clip.h"
#include "pictures/decoder_child.h"
#include "system/picture_formats.h"
#include "viewer/main_dialog.h"
#include "viewer/settings_file.h"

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
    StartRequest request;
    if (const std::optional<int> exitCode = StartProgram(argc, argv, viewer, request))
        return *exitCode;
    Viewer().StartPicture = request.picture;
    // The first picture's decoder starts and puts its sandbox in place while the windows are made.
    StartDecoderAhead(build.decodesAllFormats ? PictureKinds::All : PictureKinds::BitmapsOnly);
    return MainEntry(build);
}
