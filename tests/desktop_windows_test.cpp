// The programs' windows as a real window manager and compositor see them: the data map owned by
// the main window (transient for it on X11, its child toplevel on Wayland), stacked above it
// and minimised and restored with it; and windows that open wholly on the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "system/files.h"
#include "tests/support/child_process.h"
#include "tests/support/display_servers.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs a copy of plashwell in its own folder with the settings given, its Map button pressed
// by the window probe once the window shows.
class ProbedViewer {
  public:
    ProbedViewer(const TempFolder& folder, const std::string& ini,
                 const std::vector<std::string>& sessionEnv, bool protocolLog = false)
        : folder_(folder) {
        fs::copy_file(ProgramFolder() + "/plashwell", folder.File("plashwell"));
        WriteWholeFile(IniPath(), ini);
        std::vector<std::string> env = sessionEnv;
        env.insert(env.end(),
                   {"LD_PRELOAD=" + std::string(PLASH_PROBE), "PLASH_PROBE_OUT=" + Report(),
                    "PLASH_PROBE_WAIT=", "PLASH_PROBE_PRESS=Map", "PLASH_PROBE_KEEP_OPEN=1",
                    "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"});
        if (protocolLog) env.emplace_back("WAYLAND_DEBUG=client");
        program_ = std::make_unique<BackgroundProgram>(
            std::vector<std::string>{folder.File("plashwell")}, env, Log(), folder.Path());
    }
    std::string Started() const { return AwaitProbeReport(*program_, Report(), Log()); }
    // Ends it as the end of a session does; the close saves the settings.
    std::string Saved() {
        int status = 0;
        if (!program_->EndWith(SIGTERM, &status)) return "did not end";
        return ReadWholeFile(IniPath());
    }
    std::string IniPath() const { return folder_.File("plashwell.ini"); }
    std::string Log() const { return folder_.File("plashwell.log"); }

  private:
    std::string Report() const { return folder_.File("probe.txt"); }
    const TempFolder& folder_;
    std::unique_ptr<BackgroundProgram> program_;
};

int IniValue(const std::string& ini, const std::string& key) {
    std::smatch m;
    const std::regex line("(^|\n)" + key + "= *(-?[0-9]+)");
    return std::regex_search(ini, m, line) ? std::stoi(m[2]) : -99999;
}

struct Outer {
    long window = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

class X11Desktop : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = std::make_unique<X11Session>(folder_, 1600, 1000);
        if (!session_->Skip().empty()) GTEST_SKIP() << session_->Skip();
    }
    ChildResult Tool(const std::string& name, const std::vector<std::string>& args) const {
        ChildOptions options;
        options.setEnv = {{"DISPLAY", session_->Display()}};
        options.timeoutMilliseconds = 10000;
        return RunChild(ProgramOnPath(name), args, options);
    }
    // The client window whose title starts so; 0 until there is one.
    long WindowTitled(const std::string& start) const {
        long found = 0;
        WaitFor([&] {
            const ChildResult r = Tool("xdotool", {"search", "--name", "^" + start});
            found = r.out.empty() ? 0 : std::stol(r.out);
            return found != 0;
        });
        return found;
    }
    std::string Property(long window, const std::string& name) const {
        return Tool("xprop", {"-id", std::to_string(window), name}).out;
    }
    // The window's rectangle with the frame the window manager put around it.
    Outer OuterOf(long window) const {
        Outer o{window};
        const std::string info = Tool("xwininfo", {"-id", std::to_string(window)}).out;
        std::smatch m;
        const auto field = [&info, &m](const std::string& label) {
            return std::regex_search(info, m, std::regex(label + ": *(-?[0-9]+)")) ? std::stoi(m[1])
                                                                                   : 0;
        };
        int l = 0, r = 0, t = 0, b = 0;
        const std::string extents = Property(window, "_NET_FRAME_EXTENTS");
        if (std::regex_search(extents, m,
                              std::regex("= *([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+)"))) {
            l = std::stoi(m[1]);
            r = std::stoi(m[2]);
            t = std::stoi(m[3]);
            b = std::stoi(m[4]);
        }
        o.left = field("Absolute upper-left X") - l;
        o.top = field("Absolute upper-left Y") - t;
        o.width = field("Width") + l + r;
        o.height = field("Height") + t + b;
        return o;
    }
    bool Iconic(long window) const {
        return Property(window, "WM_STATE").find("Iconic") != std::string::npos;
    }

    TempFolder folder_;
    std::unique_ptr<X11Session> session_;
};

// xprop gives window ids in hexadecimal.
long HexId(const std::string& text) {
    std::smatch m;
    return std::regex_search(text, m, std::regex("0x([0-9a-f]+)")) ? std::stol(m[1], nullptr, 16)
                                                                   : 0;
}

TEST_F(X11Desktop, TheMapIsTransientForTheMainWindowAboveItAndMinimisedWithIt) {
    ProbedViewer viewer(folder_, "[All]\nLeft= 100\nTop= 100\nMapDialogY= 50\n",
                        session_->ClientEnv());
    ASSERT_EQ(viewer.Started(), "");
    const long main = WindowTitled("Plashwell   v2.0");
    const long map = WindowTitled("Plashwell Data Map");
    ASSERT_NE(main, 0);
    ASSERT_NE(map, 0) << ReadWholeFile(viewer.Log());
    EXPECT_EQ(HexId(Property(map, "WM_TRANSIENT_FOR")), main) << Property(map, "WM_TRANSIENT_FOR");

    // The main window made active stays below its map.
    Tool("xdotool", {"windowactivate", "--sync", std::to_string(main)});
    const auto mapAbove = [&] {
        const std::string stacking = Tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).out;
        std::vector<long> order;
        const std::regex id("0x[0-9a-f]+");
        for (auto it = std::sregex_iterator(stacking.begin(), stacking.end(), id);
             it != std::sregex_iterator(); ++it) {
            order.push_back(HexId(it->str()));
        }
        const auto at = [&order](long w) { return std::find(order.begin(), order.end(), w); };
        return at(main) != order.end() && at(map) != order.end() && at(main) < at(map);
    };
    EXPECT_TRUE(WaitFor(mapAbove, 40));

    // Minimised with the main window, and back with it.
    Tool("xdotool", {"windowminimize", std::to_string(main)});
    EXPECT_TRUE(WaitFor([&] { return Iconic(main) && Iconic(map); }, 60))
        << Property(map, "WM_STATE");
    Tool("xdotool", {"windowactivate", std::to_string(main)});
    EXPECT_TRUE(WaitFor([&] { return !Iconic(main) && !Iconic(map); }, 60))
        << Property(map, "WM_STATE");
    viewer.Saved();
}

// On a 1600 x 1000 screen: a main window whose stored place puts its bottom below the screen,
// and a map taller than the screen, both open wholly on it; the settings keep where they were.
TEST_F(X11Desktop, WindowsOpenWhollyOnTheScreenAndAreSavedWhereTheyWere) {
    ProbedViewer viewer(folder_,
                        "[All]\nLeft= 40\nTop= 800\nWidth= 500\nHeight= 330\nMapDialogX= 600\n"
                        "MapDialogY=-600\nMapDialogW= 400\nMapDialogH= 1250\n",
                        session_->ClientEnv());
    ASSERT_EQ(viewer.Started(), "");
    const long main = WindowTitled("Plashwell   v2.0");
    const long map = WindowTitled("Plashwell Data Map");
    ASSERT_NE(map, 0);
    // Placed once framed: followed until it holds.
    Outer mainOuter;
    Outer mapOuter;
    const auto settled = [&] {
        mainOuter = OuterOf(main);
        mapOuter = OuterOf(map);
        return mainOuter.top + mainOuter.height <= 1000 && mapOuter.top >= 0 &&
               mapOuter.top + mapOuter.height <= 1000;
    };
    EXPECT_TRUE(WaitFor(settled, 60)) << "main at " << mainOuter.top << " +" << mainOuter.height
                                      << ", map at " << mapOuter.top << " +" << mapOuter.height;
    EXPECT_EQ(mainOuter.left, 40);
    EXPECT_EQ(mainOuter.width, 500);
    EXPECT_EQ(mainOuter.height, 330);
    EXPECT_EQ(mapOuter.top, 0);
    EXPECT_EQ(mapOuter.height, 1000);
    const std::string saved = viewer.Saved();
    EXPECT_EQ(IniValue(saved, "Left"), mainOuter.left) << saved;
    EXPECT_EQ(IniValue(saved, "Top"), mainOuter.top) << saved;
}

// On a desktop platform, Help hands the page to Qt's opener, which finds the desktop's opener
// on the search path and gives it the page's address.
TEST_F(X11Desktop, HelpHandsThePageToTheDesktopsOpener) {
    const std::string opened = folder_.File("opened.txt");
    const std::string bin = folder_.File("bin");
    fs::create_directory(bin);
    WriteWholeFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > " + opened + "\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    std::vector<std::string> env = session_->ClientEnv();
    env.push_back("PATH=" + bin + ":" + (path != nullptr ? path : ""));
    // Without the probe, whose preload the opener's shell would inherit.
    fs::copy_file(ProgramFolder() + "/plashwell", folder_.File("plashwell"));
    BackgroundProgram viewer({folder_.File("plashwell")}, env, folder_.File("plashwell.log"),
                             folder_.Path());
    ASSERT_GT(viewer.Pid(), 0);
    const long main = WindowTitled("Plashwell   v2.0");
    ASSERT_NE(main, 0) << ReadWholeFile(folder_.File("plashwell.log"));
    // Typed as a person types it, into the active window; a slow start may miss the first.
    bool handed = false;
    for (int tries = 0; tries < 5 && !handed; ++tries) {
        Tool("xdotool", {"windowactivate", "--sync", std::to_string(main)});
        Tool("xdotool", {"key", "F1"});
        handed = WaitFor([&] { return !ReadWholeFile(opened).empty(); }, 40);
    }
    EXPECT_TRUE(handed);
    EXPECT_EQ(ReadWholeFile(opened), "file://" + folder_.Path() + "/help/index.html");
}

class WaylandDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        session_ = std::make_unique<WestonSession>(folder_, 1280, 800);
        if (!session_->Skip().empty()) GTEST_SKIP() << session_->Skip();
    }
    TempFolder folder_;
    std::unique_ptr<WestonSession> session_;
};

// The compositor learns the map's owner from the protocol: its toplevel's parent is the main
// window's toplevel. Taller than the screen, it opens no taller than the screen.
TEST_F(WaylandDesktop, TheMapIsTheMainWindowsChildAndNoTallerThanTheScreen) {
    ProbedViewer viewer(folder_, "[All]\nMapDialogW= 300\nMapDialogH= 1250\n",
                        session_->ClientEnv(), true);
    ASSERT_EQ(viewer.Started(), "");
    const std::string saved = viewer.Saved();
    const std::string log = ReadWholeFile(viewer.Log());
    std::smatch m;
    EXPECT_TRUE(std::regex_search(
        log, m, std::regex("xdg_toplevel@([0-9]+)\\.set_parent\\(xdg_toplevel@([0-9]+)\\)")))
        << "no set_parent in the protocol log";
    if (!m.empty()) {
        EXPECT_NE(m[1], m[2]);
    }
    const int height = IniValue(saved, "MapDialogH");
    EXPECT_GT(height, 0) << saved;
    EXPECT_LT(height, 800) << saved;
}

}  // namespace
