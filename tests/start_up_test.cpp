// Every start is sound: no Qt message from any program, nothing repaints from inside a paint,
// and under Wayland the stored place is saved back as it was read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QEvent>
#include <QWidget>
#include <csignal>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "apps/demo_dialog.h"
#include "platform/qt/qt_window.h"
#include "platform/surface.h"
#include "system/files.h"
#include "tests/support/child_process.h"
#include "tests/support/display_servers.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_messages.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"
#include "viewer/main_dialog.h"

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
        weston_ = std::make_unique<WestonSession>(folder_);
        if (!weston_->Skip().empty()) GTEST_SKIP() << weston_->Skip();
    }

    TempFolder folder_;
    std::unique_ptr<WestonSession> weston_;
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
    std::vector<std::string> env = weston_->ClientEnv();
    env.insert(env.end(), {"LD_PRELOAD=" + WindowProbe(), "PLASH_PROBE_OUT=" + probed,
                           "PLASH_PROBE_WAIT=", "PLASH_PROBE_KEEP_OPEN=1",
                           "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
    BackgroundProgram child({program}, env, log, folder_.Path());
    const std::string problem = AwaitProbeReport(child, probed, log);
    ASSERT_EQ(problem, "");
    // The end of the session closes the window as the user would; the close saves.
    int status = 0;
    ASSERT_TRUE(child.EndWith(SIGTERM, &status));
    ASSERT_TRUE(WIFEXITED(status)) << ReadWholeFile(log);
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadWholeFile(log);
    const std::string saved = ReadWholeFile(ini);
    for (const char* line : {"Left=-8", "Top= 40", "Width= 640", "Height= 480"}) {
        EXPECT_TRUE(HasLine(saved, line)) << line << " not in\n" << saved;
    }
    EXPECT_EQ(ReadWholeFile(log), "");
}

// Each program as the build leaves it, copied with its pictures into a folder of its own and
// started there offscreen from that folder, as scripts/run-plashwell starts plashwell: with
// its decoder beside it the picture shows; without, the placeholder (or nothing) shows and
// the program says on standard error every place it looked for the decoder.
struct FirstWindowCase {
    const char* name;
    const char* program;
    // The label that says the picture shows, which the probe waits for; empty: the window
    // itself, whose colours tell. A viewer decodes while its window shows, so without the
    // decoder the probe waits for the display's tooltip to say why instead.
    const char* shown;
};

class FirstWindow : public ::testing::TestWithParam<FirstWindowCase> {
  protected:
    // The program copied into bin/ of the test's folder, the decoder beside it if asked.
    ChildResult Start(bool withDecoder) {
        const FirstWindowCase& c = GetParam();
        const std::string bin = folder_.File("bin");
        fs::create_directories(bin);
        fs::copy_file(ProgramFolder() + "/" + c.program, bin + "/" + c.program);
        if (withDecoder) fs::copy_file(ProgramFolder() + "/plash-decoder", bin + "/plash-decoder");
        fs::copy_file(ProgramFolder() + "/foot.bmp", bin + "/foot.bmp");
        fs::copy(ProgramFolder() + "/images", bin + "/images", fs::copy_options::recursive);
        fs::create_directory(folder_.File("runtime"));
        fs::permissions(folder_.File("runtime"), fs::perms::owner_all);
        ChildOptions options;
        options.folder = bin;
        options.setEnv = {{"LD_PRELOAD", WindowProbe()},
                          {"PLASH_PROBE_OUT", folder_.File("probe.txt")},
                          {"PLASH_PROBE_WAIT", *c.shown == '\0' ? ""
                                               : withDecoder    ? c.shown
                                                                : "Could not read "},
                          {"XDG_RUNTIME_DIR", folder_.File("runtime")},
                          {"ASAN_OPTIONS", "detect_leaks=0:verify_asan_link_order=0"}};
        return RunChild(bin + "/" + c.program, {"-platform", "offscreen"}, options);
    }
    std::string Probed() const { return ReadWholeFile(folder_.File("probe.txt")); }
    bool ShowsThePicture() const {
        const std::string probed = Probed();
        if (*GetParam().shown != '\0') return HasLine(probed, GetParam().shown);
        // The pool floor has many colours; an empty display has one or two.
        const std::size_t at = probed.find("colours=");
        return at != std::string::npos && std::stoi(probed.substr(at + 8)) > 1000;
    }

    TempFolder folder_;
};

TEST_P(FirstWindow, ShowsThePictureWithTheDecoderBesideTheProgram) {
    ASSERT_TRUE(fs::exists(WindowProbe())) << WindowProbe() << " is not built";
    const ChildResult result = Start(true);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(ShowsThePicture()) << Probed();
}

TEST_P(FirstWindow, WithoutTheDecoderSaysEveryPlaceItLooked) {
    ASSERT_TRUE(fs::exists(WindowProbe())) << WindowProbe() << " is not built";
    const ChildResult result = Start(false);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_FALSE(ShowsThePicture()) << Probed();
    const std::string looked = "its decoder could not be started: there is no " +
                               folder_.File("bin/plash-decoder") + " nor " +
                               folder_.File("libexec/plashwell/plash-decoder") + "\n";
    EXPECT_NE(result.err.find(std::string(GetParam().program) + ": could not read "),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find(looked), std::string::npos) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, FirstWindow,
    ::testing::Values(FirstWindowCase{"plashwell", "plashwell", "File:  800 x 600"},
                      FirstWindowCase{"plashwell_lite", "plashwell-lite", "File:  500x 220"},
                      FirstWindowCase{"plashdemo", "plashdemo", ""}),
    [](const ::testing::TestParamInfo<FirstWindowCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
