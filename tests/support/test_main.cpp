// Shared entry of the test programs: the windowing layer starts once (offscreen in CI), then
// GoogleTest runs.
#include <gtest/gtest.h>

#include "platform/application.h"

int main(int argc, char** argv) {
    InitPlatform(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
