// Shared entry of the test programs: the windowing layer starts once (offscreen in CI), then
// GoogleTest runs.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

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
    // Without a session (CI) Qt warns that the runtime folder is not set; give it a private one.
    if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
        const std::string runtime = "/tmp/plash-test-runtime-" + std::to_string(getuid());
        mkdir(runtime.c_str(), 0700);
        struct stat info {};
        if (stat(runtime.c_str(), &info) == 0 && info.st_uid == getuid()) {
            chmod(runtime.c_str(), 0700);
            setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        }
    }
    InitPlatform(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
