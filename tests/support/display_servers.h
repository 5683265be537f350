// Display servers of a test's own, for what only a real window manager or compositor shows:
// a headless Weston, or an Xvfb with openbox; and the programs started under them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

// The program's path on the search path; empty when it is not there.
std::string ProgramOnPath(const std::string& name);
inline bool HasProgram(const std::string& name) {
    return !ProgramOnPath(name).empty();
}
// Polls the condition (sleeping between tries, not dispatching messages); true when it held.
bool WaitFor(const std::function<bool()>& condition, int tries = 200);

// A program started in the background with these variables added, its output (both streams)
// into the log, in the folder when one is given; killed and reaped when the object goes unless
// it was ended before.
class BackgroundProgram {
  public:
    BackgroundProgram(const std::vector<std::string>& args,
                      const std::vector<std::string>& extraEnv, const std::string& log,
                      const std::string& folder = {});
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;
    pid_t Pid() const { return pid_; }  // 0 when it could not start
    // Looks without reaping, so a later wait still sees how it ended.
    bool Ended() const;
    // Sends the signal and waits for the end; false when it did not end in time. The status is
    // the one waitpid gives.
    bool EndWith(int signal, int* status);

  private:
    pid_t pid_ = 0;
    bool reaped_ = false;
};

// Waits until the window probe that the program was started with has written its report to the
// file (a loaded machine may take long to show a window: the deadline is only against a hang).
// Empty when it did and the program still runs; else what went wrong, with the program's log.
std::string AwaitProbeReport(const BackgroundProgram& program, const std::string& report,
                             const std::string& log);

// A headless Weston on a socket of its own; Skip() says why not when it cannot run here.
class WestonSession {
  public:
    explicit WestonSession(const TempFolder& folder, int width = 1280, int height = 800);
    std::string Skip() const { return skip_; }
    // What a Wayland client started in it needs.
    std::vector<std::string> ClientEnv() const;

  private:
    std::string skip_;
    std::string runtime_;
    std::string socket_;
    std::unique_ptr<BackgroundProgram> weston_;
};

struct X11Options {
    int width = 1600;  // screen 0's
    int height = 1000;
    std::vector<std::string> moreArgs;  // Xvfb's: more screens, +xinerama
    bool windowManager = true;          // openbox
};

// An Xvfb display with openbox managing it; Skip() says why not when it cannot run here.
class X11Session {
  public:
    explicit X11Session(const TempFolder& folder, int width = 1600, int height = 1000);
    X11Session(const TempFolder& folder, const X11Options& options);
    std::string Skip() const { return skip_; }
    std::vector<std::string> ClientEnv() const;
    const std::string& Display() const { return display_; }

  private:
    std::string skip_;
    std::string display_;
    std::unique_ptr<BackgroundProgram> xvfb_;
    std::unique_ptr<BackgroundProgram> openbox_;
};
