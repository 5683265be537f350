// Starting a viewer program.
#include "apps/viewer_main.h"

#include "viewer/main_dialog.h"

int ViewerMain(int argc, char** argv, const ProgramAbout& about, const ViewerBuild& build) {
    StartRequest request;
    if (const std::optional<int> exitCode = StartProgram(argc, argv, about, request))
        return *exitCode;
    Viewer().StartPicture = request.picture;
    return MainEntry(build);
}
