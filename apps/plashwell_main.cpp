// plashwell: the water-ripple picture viewer.
#include "apps/viewer_main.h"
#include "apps/whole_screen_command_line.h"
#include "viewer/key_list.h"

namespace {

constexpr ProgramAbout kAbout{"plashwell", kMainBuild.version,
                              "Show a picture under water; drag the mouse over it to stir "
                              "ripples, or let it rain.",
                              nullptr,  // the formats: ViewerMain names the build's
                              [] { return KeyListText(kMainCommands); }};

}  // namespace

int main(int argc, char** argv) {
    // The screensaver, the wallpaper and the folder step are the main viewer's.
    ProgramAbout about = kAbout;
    about.moreOptions = WholeScreenOptions();
    about.moreUsage = WholeScreenUsageRows;
    return ViewerMain(argc, argv, about, kMainBuild);
}
