// plashwell-lite: the compact build of the viewer, from the same sources.
#include "apps/command_line.h"
#include "viewer/main_dialog.h"

namespace {

constexpr ProgramAbout kAbout{"plashwell-lite", kLiteBuild.version,
                              "The compact viewer: show a bitmap picture under water and stir "
                              "ripples with the mouse.",
                              "a BMP file"};

}  // namespace

int main(int argc, char** argv) {
    StartRequest request;
    if (const std::optional<int> exitCode = StartProgram(argc, argv, kAbout, request))
        return *exitCode;
    Viewer().StartPicture = request.picture;
    return MainEntry(kLiteBuild);
}
