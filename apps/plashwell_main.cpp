// plashwell: the water-ripple picture viewer.
#include "apps/command_line.h"
#include "viewer/main_dialog.h"

namespace {

constexpr ProgramAbout kAbout{"plashwell", kMainBuild.version,
                              "Show a picture under water; drag the mouse over it to stir "
                              "ripples, or let it rain.",
                              "a BMP, JPEG, PNG or GIF file"};

}  // namespace

int main(int argc, char** argv) {
    StartRequest request;
    if (const std::optional<int> exitCode = StartProgram(argc, argv, kAbout, request))
        return *exitCode;
    Viewer().StartPicture = request.picture;
    return MainEntry(kMainBuild);
}
