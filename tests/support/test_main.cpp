// Shared entry of the test programs: the windowing layer starts once (offscreen in CI), then
// GoogleTest runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/application.h"

// Sanitizer builds halt on the first error. The font library keeps a few allocations for the
// life of the process; those are its own, not ours.
extern "C" const char* __asan_default_options() {
    return "halt_on_error=1";
}
extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
    // Tests need no display server; a display set up by hand is used when asked for.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitPlatform(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
