// Driving modal programs from tests.
#include "tests/support/program_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/qt/qt_window.h"

// Lets a test drive code that needs a running message loop. RunProgram queues the script and a
// watchdog before it enters the blocking program, and both end by destroying the window, which
// lets the entry return. The other helpers pump messages until a condition holds, activate a
// window, or switch the working directory for a scope.
void RunProgram(const std::function<int()>& entry, const std::function<WindowHandle()>& window,
                const std::function<void()>& script) {
    // Shared by both callbacks, so a watchdog that fires after this call has returned still reads
    // a live flag.
    auto done = std::make_shared<bool>(false);
    RunLater(30, [window, script, done] {
        script();
        *done = true;
        DestroyWindow(window());
    });
    // A script that never returns control is a failed test, not a hung one.
    RunLater(20000, [window, done] {
        if (!*done) {
            ADD_FAILURE() << "program script did not finish";
            DestroyWindow(window());
        }
    });
    EXPECT_EQ(entry(), 0);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMilliseconds) {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    // The condition is tested before the clock, so even a timeout of 0 tests it once.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        ProcessMessagesFor(5);
    }
    return true;
}

void Activate(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    window->widget->activateWindow();
    QApplication::setActiveWindow(window->widget);
    ProcessPendingMessages();
}

CurrentDirectory::CurrentDirectory(const std::string& path)
    : old_(std::filesystem::current_path().string()) {
    std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory() {
    // The overload with an error code keeps the destructor from throwing if the old folder is
    // gone.
    std::error_code ignored;
    std::filesystem::current_path(old_, ignored);
}
