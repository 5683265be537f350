// The water on the whole screen, as the X server shows it: plashwell --window-id in a window of
// the test's own, --root under a real XScreenSaver, --wallpaper under openbox, two monitors; and
// every mistake on the command line one line with its status.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "system/files.h"
#include "tests/support/child_process.h"
#include "tests/support/display_servers.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;

// A colour the program never draws: what is left of it was not filled.
constexpr std::uint32_t kHostColour = 0x00FF00FF;

// What the X server holds of a window, inferiors included, as 0x00RRGGBB pixels.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> values;
    std::uint32_t At(int x, int y) const {
        return values[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF;
    }
    std::size_t Count(std::uint32_t colour) const {
        std::size_t n = 0;
        for (std::uint32_t v : values) n += (v & 0xFFFFFF) == colour ? 1 : 0;
        return n;
    }
    std::size_t Colours() const {
        std::set<std::uint32_t> seen;
        for (std::uint32_t v : values) seen.insert(v & 0xFFFFFF);
        return seen.size();
    }
    bool operator==(const Pixels&) const = default;
};

// A connection of the test's own to the display: windows it makes, and reading them back.
class XClient {
  public:
    explicit XClient(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    }
    ~XClient() { xcb_disconnect(c_); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool Ok() const { return xcb_connection_has_error(c_) == 0; }
    std::uint32_t Root() const { return screen_->root; }

    // A plain window, mapped, in the host colour; no window manager needs to frame it.
    std::uint32_t MakeWindow(int width, int height, bool unmanaged = true) {
        const xcb_window_t w = xcb_generate_id(c_);
        const std::uint32_t values[] = {kHostColour, unmanaged ? 1u : 0u};
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, 10, 10,
                          static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(c_, w);
        xcb_aux_sync();
        return w;
    }
    void Resize(std::uint32_t window, int width, int height) {
        const std::uint32_t values[] = {static_cast<std::uint32_t>(width),
                                        static_cast<std::uint32_t>(height)};
        xcb_configure_window(c_, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        xcb_aux_sync();
    }
    void Destroy(std::uint32_t window) {
        xcb_destroy_window(c_, window);
        xcb_aux_sync();
    }
    Pixels Read(std::uint32_t window) {
        Pixels p;
        auto* geometry = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        if (geometry == nullptr) return p;
        p.width = geometry->width;
        p.height = geometry->height;
        std::free(geometry);
        auto* image = xcb_get_image_reply(c_,
                                          xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                                        static_cast<std::uint16_t>(p.width),
                                                        static_cast<std::uint16_t>(p.height), ~0u),
                                          nullptr);
        if (image == nullptr) return {};
        const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
        const auto count = static_cast<std::size_t>(xcb_get_image_data_length(image)) / 4;
        p.values.assign(data, data + count);
        std::free(image);
        if (p.values.size() != static_cast<std::size_t>(p.width) * p.height) return {};
        return p;
    }

  private:
    void xcb_aux_sync() {
        std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    }
    xcb_connection_t* c_;
    xcb_screen_t* screen_ = nullptr;
};

// A program run to its end with these variables ("NAME=value") added.
ChildOptions RunIn(const std::vector<std::string>& env) {
    ChildOptions options;
    for (const std::string& entry : env) {
        const std::size_t equals = entry.find('=');
        options.setEnv[entry.substr(0, equals)] = entry.substr(equals + 1);
    }
    options.timeoutMilliseconds = 20000;
    return options;
}

// Processes whose program lies in the folder: what a run left behind.
std::vector<pid_t> ProcessesFrom(const std::string& folder) {
    std::vector<pid_t> found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code linkError;
        const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
        if (!linkError && exe.string().starts_with(folder + "/")) found.push_back(std::stoi(name));
    }
    return found;
}

// A copy of plashwell with its decoder, pictures and settings in a folder of its own, which
// another user may read (XScreenSaver runs its hacks as the user it runs as).
class ProgramCopy {
  public:
    explicit ProgramCopy(const TempFolder& folder) : folder_(folder) {
        for (const char* name : {"plashwell", "plash-decoder"})
            fs::copy_file(ProgramFolder() + "/" + name, folder.File(name));
        fs::create_directory(folder.File("images"));
        fs::copy_file(ProgramFolder() + "/images/foot.jpg", folder.File("images/foot.jpg"));
        WriteWholeFile(Ini(), "[All]\nInterval= 20\nRain= 0\n");
        chmod(folder.Path().c_str(), 0755);
        fs::create_directory(folder.File("run"));
        chmod(folder.File("run").c_str(), 0700);
    }
    std::string Program() const { return folder_.File("plashwell"); }
    std::string Ini() const { return folder_.File("plashwell.ini"); }
    std::string Log() const { return folder_.File("plashwell.log"); }
    std::vector<std::string> Env(const X11Session& session) const {
        std::vector<std::string> env = session.ClientEnv();
        env.push_back("XDG_RUNTIME_DIR=" + folder_.File("run"));
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        return env;
    }

  private:
    const TempFolder& folder_;
};

class X11Water : public ::testing::Test {
  protected:
    void Start(const X11Options& options = {}) {
        session_ = std::make_unique<X11Session>(folder_, options);
        if (!session_->Skip().empty()) return;
        x_ = std::make_unique<XClient>(session_->Display());
        copy_ = std::make_unique<ProgramCopy>(folder_);
    }
    std::unique_ptr<BackgroundProgram> Run(const std::vector<std::string>& args) {
        std::vector<std::string> line{copy_->Program()};
        line.insert(line.end(), args.begin(), args.end());
        return std::make_unique<BackgroundProgram>(line, copy_->Env(*session_), copy_->Log(),
                                                   folder_.Path());
    }
    std::string Log() const { return ReadWholeFile(copy_->Log()); }
    // The window filled: no pixel of its own colour left, and a picture's many colours.
    bool Filled(std::uint32_t window) {
        const Pixels p = x_->Read(window);
        return !p.values.empty() && p.Count(kHostColour) == 0 && p.Colours() > 200;
    }

    TempFolder folder_;
    std::unique_ptr<X11Session> session_;
    std::unique_ptr<XClient> x_;
    std::unique_ptr<ProgramCopy> copy_;
};

TEST_F(X11Water, WindowIdFillsTheWindowWithMovingWaterFollowsItsSizeAndEndsAtSigterm) {
    Start();
    if (!session_->Skip().empty()) GTEST_SKIP() << session_->Skip();
    const std::string ini = ReadWholeFile(copy_->Ini());
    const std::uint32_t window = x_->MakeWindow(480, 300);
    auto program = Run({"--window-id", std::to_string(window)});
    ASSERT_TRUE(WaitFor([&] { return Filled(window); })) << Log();
    // The rain moves the water over the picture: what the window shows changes.
    const Pixels first = x_->Read(window);
    EXPECT_TRUE(WaitFor([&] { return !(x_->Read(window) == first); })) << Log();

    x_->Resize(window, 700, 420);
    EXPECT_TRUE(WaitFor([&] {
        const Pixels p = x_->Read(window);
        return p.width == 700 && p.Count(kHostColour) == 0;
    })) << Log();

    int status = 0;
    ASSERT_TRUE(program->EndWith(SIGTERM, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadWholeFile(copy_->Ini()), ini) << "the settings are never written";
    EXPECT_EQ(ProcessesFrom(folder_.Path()), std::vector<pid_t>{});
    EXPECT_EQ(Log(), "");
}

TEST_F(X11Water, AWindowThatVanishesEndsTheProgramQuietlyWithStatus0) {
    Start();
    if (!session_->Skip().empty()) GTEST_SKIP() << session_->Skip();
    const std::uint32_t window = x_->MakeWindow(320, 200);
    auto program = Run({"--window-id", "0x" + [&] {
                            char hex[16];
                            std::snprintf(hex, sizeof hex, "%x", window);
                            return std::string(hex);
                        }()});
    ASSERT_TRUE(WaitFor([&] { return Filled(window); })) << Log();
    x_->Destroy(window);
    ASSERT_TRUE(WaitFor([&] { return program->Ended(); })) << Log();
    int status = 0;
    ASSERT_TRUE(program->EndWith(SIGTERM, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ProcessesFrom(folder_.Path()), std::vector<pid_t>{});
    EXPECT_EQ(Log(), "");
}

// On the root window without XScreenSaver, the water lies under every window, framed by no
// window manager; with --grab-desktop its picture is the screen as the start found it.
TEST_F(X11Water, GrabDesktopRipplesTheScreenAsTheStartFoundIt) {
    Start();
    if (!session_->Skip().empty()) GTEST_SKIP() << session_->Skip();
    const std::uint32_t marker = x_->MakeWindow(300, 200);  // at (10, 10)
    auto program = Run({"--root", "--grab-desktop", "--no-rain"});
    ChildOptions options;
    options.setEnv = {{"DISPLAY", session_->Display()}};
    ASSERT_TRUE(WaitFor([&] {
        return !RunChild(ProgramOnPath("xdotool"),
                         {"search", "--onlyvisible", "--name", "^Plashwell$"}, options)
                    .out.empty();
    })) << Log();
    EXPECT_EQ(
        RunChild(ProgramOnPath("xprop"), {"-root", "_NET_CLIENT_LIST"}, options).out.find("0x"),
        std::string::npos)
        << "no window manager frames it";
    // The marker still covers the water; gone, the water shows it as it was grabbed.
    EXPECT_EQ(x_->Read(x_->Root()).At(100, 100), kHostColour);
    x_->Destroy(marker);
    EXPECT_TRUE(WaitFor([&] {
        const Pixels root = x_->Read(x_->Root());
        return root.At(100, 100) == kHostColour && root.At(200, 150) == kHostColour &&
               root.At(400, 400) != kHostColour;
    })) << Log();
    int status = 0;
    ASSERT_TRUE(program->EndWith(SIGTERM, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Log(), "");
}

TEST_F(X11Water, AnIdThatNamesNoWindowIsOneLineAndStatus1) {
    Start();
    if (!session_->Skip().empty()) GTEST_SKIP() << session_->Skip();
    ChildOptions options = RunIn(copy_->Env(*session_));
    const ChildResult r = RunChild(copy_->Program(), {"--window-id", "0x7ffffff0"}, options);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "plashwell: no window has the id 2147483632\n");
}

// XScreenSaver refuses to run hacks as root: as root the test runs it, and its command, as
// nobody, with a home of its own.
std::vector<std::string> AsScreensaverUser(std::vector<std::string> line) {
    if (getuid() != 0) return line;
    line.insert(line.begin(), {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    return line;
}

TEST_F(X11Water, XScreenSaverRunsItAsAHackAndEndsItWhenTheUserComesBack) {
    for (const char* tool : {"xscreensaver", "xscreensaver-command", "setpriv"}) {
        if (!HasProgram(tool)) GTEST_SKIP() << tool << " is not installed (xscreensaver)";
    }
    Start({.width = 1600, .height = 1000, .moreArgs = {}, .windowManager = false});
    if (!session_->Skip().empty()) GTEST_SKIP() << session_->Skip();
    const std::string home = folder_.File("home");
    fs::create_directory(home);
    chmod(home.c_str(), 0777);
    WriteWholeFile(home + "/.xscreensaver",
                   "mode: one\nselected: 0\nlock: False\nfade: False\nunfade: False\n"
                   "splash: False\ntimeout: 1:00:00\nprograms: \"Plashwell\" " +
                       copy_->Program() + " --root \\n\n");
    chmod((home + "/.xscreensaver").c_str(), 0666);
    const std::string ini = ReadWholeFile(copy_->Ini());
    // The hack's runtime folder is the user's own, or Qt says so.
    const std::string runtime = home + "/run";
    fs::create_directory(runtime);
    chmod(runtime.c_str(), 0700);
    if (getuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(chown(runtime.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    const std::vector<std::string> env{"DISPLAY=" + session_->Display(), "HOME=" + home,
                                       "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + runtime};
    BackgroundProgram saver(AsScreensaverUser({"xscreensaver", "--no-splash"}), env,
                            folder_.File("xscreensaver.log"));
    ChildOptions options;
    options.setEnv = {{"DISPLAY", session_->Display()}, {"HOME", home}};
    options.timeoutMilliseconds = 10000;
    const auto command = [&](const std::string& what) {
        const std::vector<std::string> line = AsScreensaverUser({"xscreensaver-command", what});
        return RunChild(ProgramOnPath(line[0]), {line.begin() + 1, line.end()}, options).exitCode;
    };
    ASSERT_TRUE(WaitFor([&] { return command("-activate") == 0; }))
        << ReadWholeFile(folder_.File("xscreensaver.log"));
    // The screen shows the water: the picture's colours, moving.
    ASSERT_TRUE(WaitFor([&] { return x_->Read(x_->Root()).Colours() > 200; }))
        << ReadWholeFile(folder_.File("xscreensaver.log"));
    const Pixels shown = x_->Read(x_->Root());
    EXPECT_TRUE(WaitFor([&] { return !(x_->Read(x_->Root()) == shown); }))
        << ReadWholeFile(folder_.File("xscreensaver.log"));
    EXPECT_FALSE(ProcessesFrom(folder_.Path()).empty());

    ASSERT_EQ(command("-deactivate"), 0);
    EXPECT_TRUE(WaitFor([&] { return ProcessesFrom(folder_.Path()).empty(); }))
        << ReadWholeFile(folder_.File("xscreensaver.log"));
    EXPECT_EQ(ReadWholeFile(copy_->Ini()), ini) << "the settings are never written";
    EXPECT_FALSE(fs::exists(home + "/.config/plashwell"));
    int status = 0;
    saver.EndWith(SIGTERM, &status);
}

// The wallpaper's window as openbox manages it: its id, once shown.
class X11Wallpaper : public X11Water {
  protected:
    ChildResult Tool(const std::string& name, const std::vector<std::string>& args) const {
        ChildOptions options;
        options.setEnv = {{"DISPLAY", session_->Display()}};
        options.timeoutMilliseconds = 10000;
        return RunChild(ProgramOnPath(name), args, options);
    }
    std::uint32_t Wallpaper() const {
        std::uint32_t found = 0;
        WaitFor([&] {
            const ChildResult r =
                Tool("xdotool", {"search", "--onlyvisible", "--name", "^Plashwell$"});
            found = r.out.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(r.out));
            return found != 0;
        });
        return found;
    }
    std::string Property(std::uint32_t window, const std::string& name) const {
        return Tool("xprop", {"-id", std::to_string(window), name}).out;
    }
    // Wake-ups of all the program's threads so far.
    static long Switches(pid_t pid) {
        long total = 0;
        std::error_code error;
        for (const fs::directory_entry& task :
             fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
            std::istringstream status(ReadWholeFile(task.path().string() + "/status"));
            for (std::string line; std::getline(status, line);) {
                if (line.find("ctxt_switches:") != std::string::npos)
                    total += std::stol(line.substr(line.find(':') + 1));
            }
        }
        return total;
    }
    // A normal window the window manager frames, maximised over the screen.
    std::uint32_t MaximisedWindow() {
        const std::uint32_t w = x_->MakeWindow(400, 300, false);
        Tool("wmctrl", {"-i", "-r", std::to_string(w), "-b", "add,maximized_vert,maximized_horz"});
        return w;
    }
};

TEST_F(X11Wallpaper, LiesBelowAsTheDesktopStirredByThePointerAndSleepsWhileCovered) {
    if (!HasProgram("wmctrl")) GTEST_SKIP() << "wmctrl is not installed";
    Start();
    if (!session_->Skip().empty()) GTEST_SKIP() << session_->Skip();
    const std::string ini = ReadWholeFile(copy_->Ini());
    auto program = Run({"--wallpaper"});
    const std::uint32_t wallpaper = Wallpaper();
    ASSERT_NE(wallpaper, 0u) << Log();
    EXPECT_NE(Property(wallpaper, "_NET_WM_WINDOW_TYPE").find("= _NET_WM_WINDOW_TYPE_DESKTOP"),
              std::string::npos);
    EXPECT_TRUE(WaitFor([&] {
        const std::string state = Property(wallpaper, "_NET_WM_STATE");
        return state.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos &&
               state.find("_NET_WM_STATE_SKIP_PAGER") != std::string::npos &&
               state.find("_NET_WM_STATE_BELOW") != std::string::npos;
    })) << Property(wallpaper, "_NET_WM_STATE");
    ASSERT_TRUE(WaitFor([&] { return Filled(wallpaper); })) << Log();

    // Calm water without rain shows the same pixels; the pointer passing stirs them.
    Pixels calm;
    ASSERT_TRUE(WaitFor([&] {
        const Pixels before = x_->Read(wallpaper);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        calm = x_->Read(wallpaper);
        return calm == before;
    }));
    for (int i = 0; i < 12; ++i)
        Tool("xdotool", {"mousemove", std::to_string(500 + 12 * i), std::to_string(400 + 6 * i)});
    EXPECT_TRUE(WaitFor([&] { return !(x_->Read(wallpaper) == calm); })) << Log();

    // In the rain it ticks; below a normal window that covers it, it sleeps, and wakes when
    // that goes. (A second start takes over from the first.)
    auto raining = Run({"--wallpaper", "--rain-rate", "30"});
    ASSERT_TRUE(WaitFor([&] { return program->Ended(); })) << Log();
    program = std::move(raining);
    std::uint32_t shown = 0;
    ASSERT_TRUE(WaitFor([&] {
        shown = Wallpaper();
        return shown != wallpaper && shown != 0 && Filled(shown);
    })) << Log();
    const auto wakeUps = [&](int milliseconds) {
        const long before = Switches(program->Pid());
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return Switches(program->Pid()) - before;
    };
    EXPECT_GT(wakeUps(1000), 10);
    const std::uint32_t cover = MaximisedWindow();
    EXPECT_TRUE(WaitFor([&] {
        const std::string stacking = Tool("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"}).out;
        char below[16];
        char above[16];
        std::snprintf(below, sizeof below, "0x%x", shown);
        std::snprintf(above, sizeof above, "0x%x", cover);
        const std::size_t at = stacking.find(below);
        return at != std::string::npos && stacking.find(above) != std::string::npos &&
               at < stacking.find(above);
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(wakeUps(1500), 2);
    x_->Destroy(cover);
    EXPECT_TRUE(WaitFor([&] { return wakeUps(300) > 3; }));

    int status = 0;
    ASSERT_TRUE(program->EndWith(SIGTERM, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadWholeFile(copy_->Ini()), ini) << "the settings are never written";
    EXPECT_EQ(Log(), "");
}

TEST_F(X11Wallpaper, ASecondStartTakesOverAndStopEndsIt) {
    Start();
    if (!session_->Skip().empty()) GTEST_SKIP() << session_->Skip();
    auto first = Run({"--wallpaper", "--no-rain"});
    ASSERT_NE(Wallpaper(), 0u) << Log();
    auto second = Run({"--wallpaper", "--no-rain"});
    ASSERT_TRUE(WaitFor([&] { return first->Ended(); })) << Log();
    int status = -1;
    ASSERT_TRUE(first->EndWith(SIGTERM, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(second->Ended());

    ChildOptions options = RunIn(copy_->Env(*session_));
    const ChildResult stop = RunChild(copy_->Program(), {"--wallpaper", "--stop"}, options);
    EXPECT_EQ(stop.exitCode, 0) << stop.err;
    ASSERT_TRUE(WaitFor([&] { return second->Ended(); })) << Log();
    ASSERT_TRUE(second->EndWith(SIGTERM, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ProcessesFrom(folder_.Path()), std::vector<pid_t>{});
}

// Wayland gives a client no way to draw on another's window or the desktop's background
// without the compositor's layer protocol, which this Qt lacks: the modes say so and end.
TEST(WaylandWater, TheScreenModesSayTheSessionOffersNoWayAndEndWithStatus1) {
    TempFolder folder;
    WestonSession weston(folder);
    if (!weston.Skip().empty()) GTEST_SKIP() << weston.Skip();
    ChildOptions options = RunIn(weston.ClientEnv());
    options.unsetEnv = {"DISPLAY", "XSCREENSAVER_WINDOW"};
    const std::string noWay =
        "plashwell: this session offers no way to draw on the screen or the "
        "desktop's background (X11 only)\n";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--root"}, {"--window-id", "0x200001"}, {"--wallpaper"}}) {
        const ChildResult r = RunChild(ProgramFolder() + "/plashwell", args, options);
        EXPECT_EQ(r.exitCode, 1) << args[0];
        EXPECT_EQ(r.err, noWay) << args[0];
    }
    const ChildResult stop =
        RunChild(ProgramFolder() + "/plashwell", {"--wallpaper", "--stop"}, options);
    EXPECT_EQ(stop.exitCode, 1);
    EXPECT_EQ(stop.err, "plashwell: this session has no desktop background to draw (X11 only)\n");
}

struct LineCase {
    const char* name;
    std::vector<std::string> args;
    const char* screensaverWindow;  // $XSCREENSAVER_WINDOW; null: unset
    int status;
    std::string err;  // the whole of standard error
};

std::string Try(const std::string& line) {
    return "plashwell: " + line + "\nTry 'plashwell --help'.\n";
}

class WholeScreenLine : public ::testing::TestWithParam<LineCase> {};

// Answered before any display is reached: none is there.
TEST_P(WholeScreenLine, AMistakeIsOneLineWithItsStatus) {
    const LineCase& c = GetParam();
    ChildOptions options;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "XSCREENSAVER_WINDOW"};
    if (c.screensaverWindow != nullptr) options.setEnv["XSCREENSAVER_WINDOW"] = c.screensaverWindow;
    const ChildResult r = RunChild(ProgramFolder() + "/plashwell", c.args, options);
    EXPECT_EQ(r.exitCode, c.status);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
}

const std::string kNoId = "' is no window id for --window-id (decimal or 0x hexadecimal)";

INSTANTIATE_TEST_SUITE_P(
    Cases, WholeScreenLine,
    ::testing::Values(
        LineCase{"window_id_junk", {"--window-id", "junk"}, nullptr, 2, Try("'junk" + kNoId)},
        LineCase{"window_id_zero", {"--window-id", "0"}, nullptr, 2, Try("'0" + kNoId)},
        LineCase{"window_id_bad_hex", {"--window-id", "0x12g"}, nullptr, 2, Try("'0x12g" + kNoId)},
        LineCase{"window_id_negative", {"--window-id=-5"}, nullptr, 2, Try("'-5" + kNoId)},
        LineCase{"every_zero",
                 {"--folder", ".", "--every", "0"},
                 nullptr,
                 2,
                 Try("'0' is no time for --every (whole seconds, 1 to 86400)")},
        LineCase{"every_fraction",
                 {"--folder", ".", "--every", "1.5"},
                 nullptr,
                 2,
                 Try("'1.5' is no time for --every (whole seconds, 1 to 86400)")},
        LineCase{"every_without_folder",
                 {"--every", "5"},
                 nullptr,
                 2,
                 Try("--every needs --folder DIR")},
        LineCase{"shuffle_without_folder",
                 {"--shuffle"},
                 nullptr,
                 2,
                 Try("--shuffle needs --folder DIR")},
        LineCase{"missing_folder",
                 {"--folder", "/nonexistent/pictures"},
                 nullptr,
                 1,
                 "plashwell: no folder /nonexistent/pictures\n"},
        LineCase{"wallpaper_twice",
                 {"--wallpaper", "--wallpaper"},
                 nullptr,
                 2,
                 Try("option '--wallpaper' given twice")},
        LineCase{"root_and_wallpaper",
                 {"--root", "--wallpaper"},
                 nullptr,
                 2,
                 Try("--root, --window-id and --wallpaper exclude each other; give one")},
        LineCase{"stop_alone",
                 {"--stop"},
                 nullptr,
                 2,
                 Try("--stop is for --wallpaper: plashwell --wallpaper --stop")},
        LineCase{"stir_in_the_window",
                 {"--stir"},
                 nullptr,
                 2,
                 Try("--stir is for --root, --window-id or --wallpaper")},
        LineCase{"rain_rate_zero",
                 {"--root", "--rain-rate", "0"},
                 nullptr,
                 2,
                 Try("'0' is no rate for --rain-rate (drops a second, above 0 up to 1000)")},
        LineCase{"rain_rate_words",
                 {"--root", "--rain-rate", "lots"},
                 nullptr,
                 2,
                 Try("'lots' is no rate for --rain-rate (drops a second, above 0 up to 1000)")},
        LineCase{"grab_desktop_and_a_picture",
                 {"--root", "--grab-desktop", "--picture", "a.jpg"},
                 nullptr,
                 2,
                 Try("--grab-desktop takes no picture or folder")},
        LineCase{"no_rain_and_a_rate",
                 {"--wallpaper", "--no-rain", "--rain-rate", "5"},
                 nullptr,
                 2,
                 Try("--no-rain and --rain-rate exclude each other; give one")},
        LineCase{"screensaver_window_junk",
                 {"--root"},
                 "window",
                 1,
                 "plashwell: XSCREENSAVER_WINDOW='window' is no window id\n"}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

}  // namespace
