// Starting a viewer program.
#include "apps/viewer_main.h"

#include <string>

#include "system/picture_formats.h"
#include "viewer/main_dialog.h"

int ViewerMain(int argc, char** argv, const ProgramAbout& about, const ViewerBuild& build) {
    // "a BMP, JPEG, PNG or GIF file": the formats the build opens.
    const std::string pictures =
        "a " + PictureFormatNames(PictureFormatsOf(build.decodesAllFormats), "or") + " file";
    ProgramAbout viewer = about;
    viewer.picture = pictures.c_str();
    StartRequest request;
    if (const std::optional<int> exitCode = StartProgram(argc, argv, viewer, request))
        return *exitCode;
    Viewer().StartPicture = request.picture;
    return MainEntry(build);
}
