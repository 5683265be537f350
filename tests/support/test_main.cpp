// Shared entry of the test programs: the windowing layer starts once (offscreen in CI), then
// GoogleTest runs.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/application.h"

int main(int argc, char** argv) {
    // Tests need no display server; a display set up by hand is used when asked for.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitPlatform(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
