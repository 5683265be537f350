// Display servers of a test's own, started and ended with the object.
#include "tests/support/display_servers.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "tests/support/child_process.h"

// Starts programs in the background, polls for signs that they are ready, and builds a Wayland and
// an X11 session on top. Both sessions check for their tools, start the server and wait for it,
// and a step that fails leaves its reason in skip_; so a test asks Skip() before it uses
// ClientEnv(). A program object owns its child until the child is reaped, and remembers the
// reaping so that it does not signal a number the system may have given to another process.
// Members are destroyed in reverse order, so openbox ends before the Xvfb it runs on.
extern char** environ;

namespace {

// A loaded machine (the whole suite at once) may take long to start a display server: half a
// minute before the test is skipped.
constexpr int kStartTries = 600;

std::vector<std::string> XvfbArguments(const std::string& display, int width, int height,
                                       const std::vector<std::string>& more) {
    std::vector<std::string> args{"Xvfb",
                                  display,
                                  "-screen",
                                  "0",
                                  std::to_string(width) + "x" + std::to_string(height) + "x24",
                                  "-nolisten",
                                  "tcp"};
    for (const std::string& arg : more) args.push_back(arg);
    return args;
}

}  // namespace

namespace fs = std::filesystem;

std::string ProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    const std::string all = path != nullptr ? path : "";
    for (std::size_t start = 0; start <= all.size();) {
        std::size_t end = all.find(':', start);
        // The last entry has no colon after it. For "/usr/bin:/bin" the rounds cover 0 to 8 and 9
        // to 13; then start is 14, past the size of 13, and the loop ends.
        if (end == std::string::npos) end = all.size();
        const std::string candidate = all.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

// The condition is tried before the first sleep, so one that already holds costs no delay. The
// default 200 tries sleep for about 10 seconds in all, plus whatever the condition itself takes.
bool WaitFor(const std::function<bool()>& condition, int tries) {
    for (int i = 0; i < tries; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

BackgroundProgram::BackgroundProgram(const std::vector<std::string>& args,
                                     const std::vector<std::string>& extraEnv,
                                     const std::string& log, const std::string& folder) {
    std::vector<std::string> env = extraEnv;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& extra : extraEnv) {
            // Compares whole names up to the equals sign, so an extra DISPLAY replaces the
            // inherited DISPLAY but leaves WAYLAND_DISPLAY alone.
            replaced = replaced || extra.substr(0, extra.find('=')) == key;
        }
        if (!replaced) env.push_back(entry);
    }
    std::vector<char*> argv;
    // The pointers borrow from args and env, which both outlast the spawn call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open: duplicated earlier, the error stream would go to the test's own
    // output. Sharing one descriptor also shares the file position, so the streams do not
    // overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Comes after the log is opened, so a relative log path still counts from the test's
    // directory.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    // Unlike RunChild's posix_spawn, this searches PATH, so a bare name such as "weston" will do.
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    pid_ = failed == 0 ? pid : 0;
}

BackgroundProgram::~BackgroundProgram() {
    if (pid_ <= 0 || reaped_) return;
    // Asked first, so a display server takes its socket and lock file with it.
    int status = 0;
    if (EndWith(SIGTERM, &status)) return;
    // The program outlasted the wait after SIGTERM. SIGKILL cannot be caught or ignored, so the
    // wait after it may block.
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

bool BackgroundProgram::Ended() const {
    // A program that never started counts as ended, so nobody waits for it.
    if (pid_ <= 0 || reaped_) return true;
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 while the child runs, leaving si_pid at the zero set
    // above; only the matching pid tells that it has ended.
    return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
}

bool BackgroundProgram::EndWith(int signal, int* status) {
    if (pid_ <= 0 || reaped_) return false;
    kill(pid_, signal);
    return WaitFor([this, status] {
        // waitpid gives 0 while the child runs and its pid once, when it is reaped.
        reaped_ = waitpid(pid_, status, WNOHANG) == pid_;
        return reaped_;
    });
}

std::string AwaitProbeReport(const BackgroundProgram& program, const std::string& report,
                             const std::string& log) {
    const auto reported = [&report] {
        const std::string text = ReadWholeFile(report);
        // The closing newline is taken as the sign of a whole report, so one caught half written
        // is polled again.
        return !text.empty() && text.back() == '\n';
    };
    if (program.Pid() <= 0) return "did not start";
    // 1200 tries of 50 ms make a minute, cut short when the program ends.
    if (!WaitFor([&] { return reported() || program.Ended(); }, 1200))
        return "no report from the probe\n" + ReadWholeFile(log);
    // Applies even when the report was written: the program must still be running.
    if (program.Ended()) return "ended early\n" + ReadWholeFile(log);
    if (ReadWholeFile(report).find("\ntitle=") == std::string::npos)
        return "no window shown\n" + ReadWholeFile(report) + ReadWholeFile(log);
    return {};
}

WestonSession::WestonSession(const TempFolder& folder, int width, int height)
    : runtime_(folder.File("runtime")), socket_("wl-plash-test-" + std::to_string(getpid())) {
    if (!HasProgram("weston")) {
        skip_ = "weston is not installed";
        return;
    }
    fs::create_directory(runtime_);
    // The XDG specification wants the runtime directory open to its owner alone.
    fs::permissions(runtime_, fs::perms::owner_all);
    weston_ = std::make_unique<BackgroundProgram>(
        std::vector<std::string>{"weston", "--backend=headless-backend.so", "--socket=" + socket_,
                                 "--width=" + std::to_string(width),
                                 "--height=" + std::to_string(height), "--idle-time=0"},
        std::vector<std::string>{"XDG_RUNTIME_DIR=" + runtime_}, folder.File("weston.log"));
    if (weston_->Pid() <= 0 ||
        !WaitFor([this] { return fs::exists(runtime_ + "/" + socket_); }, kStartTries)) {
        skip_ = "weston did not start: " + ReadWholeFile(folder.File("weston.log"));
    }
}

// The Qt variable picks the platform plugin, so a Qt client does not settle on another display
// system found in the environment.
std::vector<std::string> WestonSession::ClientEnv() const {
    return {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + socket_, "QT_QPA_PLATFORM=wayland"};
}

X11Session::X11Session(const TempFolder& folder, int width, int height)
    : X11Session(folder, X11Options{width, height, {}, true}) {}

X11Session::X11Session(const TempFolder& folder, const X11Options& options) {
    const int width = options.width;
    const int height = options.height;
    for (const char* tool : {"Xvfb", "openbox", "xprop", "xdotool", "xwininfo"}) {
        if (!HasProgram(tool)) {
            skip_ = std::string(tool) + " is not installed (xvfb openbox x11-utils xdotool)";
            return;
        }
    }
    // A display number of this process's own, far from those people use, and free.
    int number = 200 + static_cast<int>(getpid() % 600);
    while (fs::exists("/tmp/.X" + std::to_string(number) + "-lock")) ++number;
    display_ = ":" + std::to_string(number);
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    xvfb_ = std::make_unique<BackgroundProgram>(
        XvfbArguments(display_, width, height, options.moreArgs), std::vector<std::string>{},
        folder.File("xvfb.log"));
    // The socket appears before the server takes connections: wait until a client gets in, or
    // a window manager started in between finds no display and gives up.
    const auto accepts = [this, &socket] {
        return fs::exists(socket) &&
               RunChild(ProgramOnPath("xprop"), {"-display", display_, "-root", "-len", "0"})
                       .exitCode == 0;
    };
    if (xvfb_->Pid() <= 0 || !WaitFor(accepts, kStartTries)) {
        skip_ = "Xvfb did not start: " + ReadWholeFile(folder.File("xvfb.log"));
        return;
    }
    if (!options.windowManager) return;
    openbox_ = std::make_unique<BackgroundProgram>(std::vector<std::string>{"openbox"},
                                                   std::vector<std::string>{"DISPLAY=" + display_},
                                                   folder.File("openbox.log"));
    // openbox owns the window manager's selection once it manages the screen.
    const bool managing = WaitFor(
        [this] {
            const ChildResult root =
                RunChild(ProgramOnPath("xprop"),
                         {"-display", display_, "-root", "_NET_SUPPORTING_WM_CHECK"});
            return root.out.find("window id") != std::string::npos;
        },
        kStartTries);
    if (openbox_->Pid() <= 0 || !managing) {
        skip_ = "openbox did not start: " + ReadWholeFile(folder.File("openbox.log"));
    }
}

std::vector<std::string> X11Session::ClientEnv() const {
    return {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb"};
}
