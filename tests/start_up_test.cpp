// Every start is sound: no Qt message from any program, nothing repaints from inside a paint,
// and under Wayland the stored place is saved back as it was read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEvent>
#include <QWidget>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "apps/demo_dialog.h"
#include "platform/qt/qt_window.h"
#include "platform/surface.h"
#include "system/files.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_messages.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"
#include "viewer/main_dialog.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct ProgramCase {
    const char* name;
    int (*entry)();
    WindowHandle (*window)();
};

int MainViewer() {
    return MainEntry(kMainBuild);
}
int LiteViewer() {
    return MainEntry(kLiteBuild);
}
WindowHandle ViewerWindow() {
    return Viewer().MainDialog;
}
WindowHandle DemoWindow() {
    return plashdemo::Demo().Dialog;
}

class QuietStart : public ::testing::TestWithParam<ProgramCase> {};

// Start-up, the first paints and ticks, and the close: Qt has nothing to complain about.
TEST_P(QuietStart, PrintsNoQtMessage) {
    TempFolder folder;
    // Beside the program, where the pictures lie; the settings go to a folder of their own.
    CurrentDirectory here(ProgramFolder());
    Viewer() = ViewerState{};
    Viewer().IniPath = folder.File("viewer.ini");
    plashdemo::Demo() = plashdemo::DemoState{};
    QtMessages::Seen().clear();
    {
        const QtMessages messages;
        RunProgram(GetParam().entry, GetParam().window, [] {
            ProcessMessagesFor(300);
            ProcessPendingMessages();
        });
        ProcessPendingMessages();
    }
    EXPECT_TRUE(QtMessages::Seen().empty()) << QtMessages::Joined();
}

INSTANTIATE_TEST_SUITE_P(Programs, QuietStart,
                         ::testing::Values(ProgramCase{"plashwell", MainViewer, ViewerWindow},
                                           ProgramCase{"plashwell_lite", LiteViewer, ViewerWindow},
                                           ProgramCase{"plashdemo", plashdemo::MainEntry,
                                                       DemoWindow}),
                         [](const ::testing::TestParamInfo<ProgramCase>& param) {
                             return std::string(param.param.name);
                         });

// Calls the layer's redraws from inside the display's own paint, once, and counts paints.
class RedrawWhilePainting : public QObject {
  public:
    explicit RedrawWhilePainting(WindowHandle dialog) : dialog_(dialog) {}
    int paints = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && ++paints == 1) {
            Redraw();
            RedrawWindow(dialog_);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    WindowHandle dialog_;
};

std::intptr_t AttachDisplay(WindowHandle window, std::uint32_t message, WParam, LParam) {
    if (message == WM_INITDIALOG) AttachSurface(window, 500, true);
    return 0;
}

// The pipe that carries an end signal to the loop is the program's own: the programs it starts
// (help's opener) get neither end, and a flood of signals never blocks the handler. Past the
// standard streams, it is the only pipe with both ends open here; others came from whoever
// started us.
TEST(EndSignals, TheirPipeIsKeptFromChildrenAndNeverBlocks) {
    std::map<std::string, std::vector<int>> ends;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        const std::string target = fs::read_symlink(entry.path(), error).string();
        const int fd = std::stoi(entry.path().filename().string());
        if (!error && fd > 2 && target.rfind("pipe:", 0) == 0) ends[target].push_back(fd);
    }
    int own = 0;
    for (const auto& [pipe, fds] : ends) {
        if (fds.size() != 2) continue;
        ++own;
        for (const int fd : fds) {
            EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << pipe << " fd " << fd;
            EXPECT_NE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << pipe << " fd " << fd;
        }
    }
    EXPECT_EQ(own, 1);
}

TEST(PaintingRule, RedrawInsideAPaintIsAnUpdateDeliveredRightAfter) {
    WindowHandle dialog = CreateDialogWindow("paint", 0, 10, 10, 200, 150, nullptr);
    WindowHandle display = AddControl(dialog, ControlKind::Display, 500, "", 0, 0, 0, 200, 150);
    auto* viewport = static_cast<DisplayWidget*>(display->widget.data())->viewport();
    RedrawWhilePainting filter(dialog);
    viewport->installEventFilter(&filter);
    QtMessages::Seen().clear();
    {
        const QtMessages messages;
        RunProgram([dialog] { return RunModalDialog(dialog, AttachDisplay); },
                   [dialog] { return dialog; },
                   [&filter] { EXPECT_TRUE(WaitUntil([&filter] { return filter.paints >= 2; })); });
    }
    EXPECT_TRUE(QtMessages::Seen().empty()) << QtMessages::Joined();
}

// Under a headless Weston of its own, the real program with a stored placement: a Wayland
// client learns nothing of its place, so Left and Top go back to the file as they were read,
// and the size as stored.
class WaylandStart : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!HasProgram("weston")) GTEST_SKIP() << "weston is not installed";
        runtime_ = folder_.File("runtime");
        fs::create_directory(runtime_);
        fs::permissions(runtime_, fs::perms::owner_all);
        weston_ = Spawn({"weston", "--backend=headless-backend.so", "--socket=" + kSocket,
                         "--width=1280", "--height=800", "--idle-time=0"},
                        {"XDG_RUNTIME_DIR=" + runtime_}, folder_.File("weston.log"));
        ASSERT_GT(weston_, 0);
        ASSERT_TRUE(WaitFor([this] { return fs::exists(runtime_ + "/" + kSocket); }))
            << ReadWholeFile(folder_.File("weston.log"));
    }
    void TearDown() override {
        if (weston_ > 0) {
            kill(weston_, SIGTERM);
            waitpid(weston_, nullptr, 0);
        }
    }

    static bool HasProgram(const std::string& name) {
        const char* path = std::getenv("PATH");
        std::string all = path != nullptr ? path : "";
        for (std::size_t start = 0; start <= all.size();) {
            std::size_t end = all.find(':', start);
            if (end == std::string::npos) end = all.size();
            if (access((all.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) {
                return true;
            }
            start = end + 1;
        }
        return false;
    }
    static bool WaitFor(const std::function<bool()>& condition, int tries = 200) {
        for (int i = 0; i < tries; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Starts a program with these variables added, its output into the log; 0 on failure.
    pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
                const std::string& log, const std::string& folder = {}) {
        std::vector<std::string> env = extraEnv;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string key = entry.substr(0, entry.find('='));
            bool replaced = false;
            for (const std::string& extra : extraEnv) {
                replaced = replaced || extra.substr(0, extra.find('=')) == key;
            }
            if (!replaced) env.push_back(entry);
        }
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        pid_t pid = 0;
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return failed == 0 ? pid : 0;
    }

    const std::string kSocket = "wl-plash-test-" + std::to_string(getpid());
    TempFolder folder_;
    std::string runtime_;
    pid_t weston_ = 0;
};

// A started program that a failed assertion leaves running is killed and reaped on the way out.
struct ChildGuard {
    pid_t pid = 0;
    bool reaped = false;
    ~ChildGuard() {
        if (pid <= 0 || reaped) return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

std::string WindowProbe() {
    return PLASH_PROBE;
}

TEST_F(WaylandStart, KeepsTheStoredPlaceAndSize) {
    ASSERT_TRUE(fs::exists(WindowProbe())) << WindowProbe() << " is not built";
    const std::string program = folder_.File("plashwell");
    fs::copy_file(ProgramFolder() + "/plashwell", program);
    const std::string ini = folder_.File("plashwell.ini");
    WriteWholeFile(ini, "[All]\r\nLeft=-8\r\nTop= 40\r\nWidth= 640\r\nHeight= 480\r\n");
    const std::string log = folder_.File("plashwell.log");
    const std::string probed = folder_.File("probe.txt");
    // The probe reports once the window has shown and leaves it open for the signal to close.
    // The program's own leaks are not what this test looks at, nor where the sanitizer's
    // runtime lies among the preloads.
    ChildGuard child;
    child.pid = Spawn({program},
                      {"XDG_RUNTIME_DIR=" + runtime_, "WAYLAND_DISPLAY=" + kSocket,
                       "QT_QPA_PLATFORM=wayland", "LD_PRELOAD=" + WindowProbe(),
                       "PLASH_PROBE_OUT=" + probed, "PLASH_PROBE_WAIT=", "PLASH_PROBE_KEEP_OPEN=1",
                       "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"},
                      log, folder_.Path());
    const pid_t pid = child.pid;
    ASSERT_GT(pid, 0);
    int status = 0;
    // Looks without reaping, so that the check below still sees an early end.
    const auto ended = [pid] {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == pid;
    };
    const auto reported = [&probed] {
        const std::string text = ReadWholeFile(probed);
        return !text.empty() && text.back() == '\n';
    };
    // A loaded machine may take long to show the window: the deadline is only against a hang.
    ASSERT_TRUE(WaitFor([&] { return reported() || ended(); }, 1200))
        << "no report from the probe\n"
        << ReadWholeFile(log);
    const pid_t early = waitpid(pid, &status, WNOHANG);
    child.reaped = early == pid;
    ASSERT_EQ(early, 0) << "ended early\n" << ReadWholeFile(log);
    ASSERT_NE(ReadWholeFile(probed).find("\ntitle="), std::string::npos)
        << "no window shown\n"
        << ReadWholeFile(probed) << ReadWholeFile(log);
    // The end of the session closes the window as the user would; the close saves.
    kill(pid, SIGTERM);
    ASSERT_TRUE(WaitFor([&] {
        child.reaped = waitpid(pid, &status, WNOHANG) == pid;
        return child.reaped;
    }));
    ASSERT_TRUE(WIFEXITED(status)) << ReadWholeFile(log);
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(log);
    const std::string saved = ReadWholeFile(ini);
    for (const char* line : {"Left=-8", "Top= 40", "Width= 640", "Height= 480"}) {
        EXPECT_TRUE(HasLine(saved, line)) << line << " not in\n" << saved;
    }
    EXPECT_EQ(ReadWholeFile(log), "");
}

}  // namespace
