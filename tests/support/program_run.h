// Running a program's modal main window from a test: the script runs from the message loop,
// then the window is closed; a stuck script cannot hang the test.
#pragma once

#include <functional>

#include "platform/window.h"

// Schedules `script` shortly after the modal loop starts, then calls `entry` (which blocks
// until its window is destroyed). `window` is read when the script runs.
void RunProgram(const std::function<int()>& entry, const std::function<WindowHandle()>& window,
                const std::function<void()>& script);

// Dispatches messages until the condition holds or the time is up; true when it held. Tests
// wait for what the timer brings this way, however slow the machine.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMilliseconds = 10000);

// Makes the window the active one, as a click on it would; keys go to active windows only.
void Activate(WindowHandle window);

// Changes the current directory for the life of the object.
class CurrentDirectory {
  public:
    explicit CurrentDirectory(const std::string& path);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

  private:
    std::string old_;
};
