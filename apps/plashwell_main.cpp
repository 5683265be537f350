// plashwell: the water-ripple picture viewer.
#include "apps/viewer_main.h"

namespace {

constexpr ProgramAbout kAbout{"plashwell", kMainBuild.version,
                              "Show a picture under water; drag the mouse over it to stir "
                              "ripples, or let it rain.",
                              nullptr};  // the formats: ViewerMain names the build's

}  // namespace

int main(int argc, char** argv) {
    return ViewerMain(argc, argv, kAbout, kMainBuild);
}
