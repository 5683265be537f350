// plashdemo: a picture under water in one window.
#include "apps/command_line.h"
#include "apps/demo_dialog.h"

namespace {

// Hands the command line to StartProgram and opens the demo's dialog only when no exit code comes
// back; the null picture makes a positional argument a usage error.
constexpr ProgramAbout kAbout{"plashdemo", PLASH_VERSION,
                              "Show foot.bmp under water in one window; drag the mouse over "
                              "it to stir ripples.",
                              nullptr};

}  // namespace

int main(int argc, char** argv) {
    StartRequest request;
    if (const std::optional<int> exitCode = StartProgram(argc, argv, kAbout, request))
        return *exitCode;
    return plashdemo::MainEntry();
}
