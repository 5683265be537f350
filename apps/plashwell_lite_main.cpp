// plashwell-lite: the compact build of the viewer, from the same sources.
#include "apps/viewer_main.h"
#include "viewer/key_list.h"

namespace {

constexpr ProgramAbout kAbout{"plashwell-lite", kLiteBuild.version,
                              "The compact viewer: show a bitmap picture under water and stir "
                              "ripples with the mouse.",
                              nullptr,  // the formats: ViewerMain names the build's
                              [] { return KeyListText(kLiteCommands); }};

}  // namespace

int main(int argc, char** argv) {
    return ViewerMain(argc, argv, kAbout, kLiteBuild);
}
