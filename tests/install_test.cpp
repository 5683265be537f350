// The installed tree: cmake --install into a fresh prefix, the desktop files validated, and
// the installed programs started from another folder with the user's folders in the test's.
#include <gtest/gtest.h>

#include <QXmlStreamReader>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> FilesUnder(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files.insert(entry.path().lexically_relative(folder).string());  // links as links
    return files;
}

// Width and height from a PNG file's header.
std::pair<int, int> PngSize(const std::string& path) {
    const std::string bytes = ReadWholeFile(path);
    if (bytes.size() < 24) return {0, 0};
    auto word = [&bytes](std::size_t at) {
        int value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    return {word(16), word(20)};
}

class InstallTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix_ = new TempFolder;
        installed_ =
            RunChild(PLASH_CMAKE, {"--install", PLASH_BUILD_DIR, "--prefix", prefix_->Path()});
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override {
        ASSERT_EQ(installed_.exitCode, 0) << installed_.out << installed_.err;
        fs::permissions(runtime_.Path(), fs::perms::owner_all);
    }
    static std::string Installed(const std::string& relative) {
        return prefix_->Path() + "/" + relative;
    }
    // The installed program, started from `elsewhere` with the user's folders in the test's
    // and the probe looking in; closed by the probe once a label starts with `awaited` (once
    // the window shows, when empty), after pressing the toolbar button `press` if one is named
    // and then once a label starts with `then`. Pictures decode while the window shows, so the
    // texts awaited name the picture's size.
    ChildResult RunInstalled(const std::string& program,
                             std::map<std::string, std::string> userFolders,
                             const std::string& awaited = "File: ", const std::string& press = "",
                             const std::string& then = "") {
        ChildOptions options;
        options.folder = elsewhere_.Path();
        options.setEnv = std::move(userFolders);
        options.setEnv["XDG_RUNTIME_DIR"] = runtime_.Path();
        options.setEnv["LD_PRELOAD"] = PLASH_PROBE;
        options.setEnv["PLASH_PROBE_OUT"] = user_.File("probe.txt");
        options.setEnv["PLASH_PROBE_WAIT"] = awaited;
        options.setEnv["PLASH_PROBE_PRESS"] = press;
        options.setEnv["PLASH_PROBE_THEN"] = then;
        // In the sanitizer build: its runtime need not be first when the probe is preloaded,
        // and the font library's own lasting allocations are not ours (as in the tests).
        options.setEnv["ASAN_OPTIONS"] = "verify_asan_link_order=0";
        WriteWholeFile(user_.File("lsan.supp"), "leak:libfontconfig.so\n");
        options.setEnv["LSAN_OPTIONS"] =
            "print_suppressions=0:suppressions=" + user_.File("lsan.supp");
        options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};
        return RunChild(Installed("bin/" + program), {"-platform", "offscreen"}, options);
    }
    std::string Probed() const { return ReadWholeFile(user_.File("probe.txt")); }
    // The run ended normally and quietly with the shipped picture of that name shown (status
    // part 1 reading `status`) and kept in the settings file at `ini`, in the test's folder.
    void ExpectShipped(const ChildResult& result, const std::string& status,
                       const std::string& picture, const std::string& ini) const {
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");  // no Qt warning either
        const std::string probed = Probed();
        EXPECT_NE(probed.find("\n" + status + "\n"), std::string::npos) << probed;
        EXPECT_NE(probed.find("\n  " + picture + "\n"), std::string::npos) << probed;
        const std::string settings = ReadWholeFile(user_.File(ini));
        EXPECT_NE(settings.find("FileName=" + Installed("share/plashwell/images/" + picture)),
                  std::string::npos)
            << settings;
    }

    static TempFolder* prefix_;
    static ChildResult installed_;
    TempFolder user_;
    TempFolder elsewhere_;
    TempFolder runtime_;
};

TempFolder* InstallTest::prefix_ = nullptr;
ChildResult InstallTest::installed_;

TEST_F(InstallTest, PutsEveryFileInItsPlace) {
    const std::set<std::string> files = FilesUnder(prefix_->Path());
    for (const char* expected :
         {"bin/plashwell", "bin/plashwell-lite", "bin/plashdemo", "share/plashwell/foot.bmp",
          "share/plashwell/images/foot.bmp", "share/applications/plashwell-lite.desktop",
          "share/man/man1/plashwell-lite.1.gz", "share/plashwell/help/index.html",
          "share/plashwell/help/icons/xnew.png", "share/plashwell/images/foot.jpg",
          "share/plashwell/images/koi.gif", "share/applications/plashwell.desktop",
          "share/applications/plashdemo.desktop", "share/icons/hicolor/scalable/apps/plashwell.svg",
          "share/man/man1/plashwell.1.gz", "share/man/man1/plashdemo.1.gz",
          "share/doc/plashwell/copyright", "share/doc/plashwell/changelog.Debian.gz"}) {
        EXPECT_TRUE(files.contains(expected)) << expected;
    }
    for (int size : {16, 24, 32, 48, 256}) {
        const std::string icon = Installed("share/icons/hicolor/" + std::to_string(size) + "x" +
                                           std::to_string(size) + "/apps/plashwell.png");
        EXPECT_EQ(PngSize(icon), std::make_pair(size, size)) << icon;
    }
    // One copy of the pool floor: the demo's foot.bmp links to the compact build's picture.
    EXPECT_TRUE(fs::is_symlink(Installed("share/plashwell/foot.bmp")));
    EXPECT_EQ(fs::read_symlink(Installed("share/plashwell/foot.bmp")), "images/foot.bmp");
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) {
                                return f.starts_with("share/metainfo/") &&
                                       f.ends_with(".metainfo.xml");
                            }),
              1);
}

// XScreenSaver runs hacks from its own folder, and xscreensaver-settings shows a hack's
// options from its description in the folder its README names.
TEST_F(InstallTest, TheScreensaverLiesWhereXScreenSaverLooksForIt) {
    const fs::path hack = Installed("libexec/xscreensaver/plashwell");
    ASSERT_TRUE(fs::is_symlink(hack));
    EXPECT_TRUE(fs::read_symlink(hack).is_relative());
    EXPECT_EQ(fs::canonical(hack), fs::canonical(Installed("bin/plashwell")));

    const std::string xml = ReadWholeFile(Installed("share/xscreensaver/config/plashwell.xml"));
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    std::vector<std::string> switches;
    bool named = false;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = reader.attributes();
        if (reader.name() == QLatin1String("screensaver")) {
            named = a.value("name") == QLatin1String("plashwell") &&
                    a.value("_label") == QLatin1String("Plashwell");
        }
        for (const char* key : {"arg", "arg-set", "arg-unset"}) {
            if (a.hasAttribute(key))
                switches.push_back(a.value(key).toString().split(' ').first().toStdString());
        }
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    EXPECT_TRUE(named);
    // Every switch the settings program may write is one the program takes.
    const std::string help = RunChild(Installed("bin/plashwell"), {"--help"}).out;
    ASSERT_GE(switches.size(), 8u);
    for (const std::string& option : switches) {
        // A long option has its text on the next line.
        EXPECT_TRUE(help.find("      " + option + " ") != std::string::npos ||
                    help.find("      " + option + "\n") != std::string::npos)
            << option;
    }
}

// What the install puts in bin/ and libexec/ is what the programs' target builds, which
// scripts/run-plashwell builds: a helper cannot be installed and left out of the script's build.
TEST_F(InstallTest, InstallsTheProgramsTheirTargetBuilds) {
    std::set<std::string> installed;
    for (const char* folder : {"bin", "libexec/plashwell"}) {
        for (const auto& entry : fs::directory_iterator(Installed(folder)))
            installed.insert(entry.path().filename().string());
    }
    const std::string list = ReadWholeFile(PLASH_PROGRAMS_LIST);
    const std::set<std::string> built = LineSet(list);
    EXPECT_EQ(installed, built) << list;
    EXPECT_TRUE(built.contains("plash-decoder")) << list;
}

TEST_F(InstallTest, DesktopEntriesAndAppStreamDataValidate) {
    for (const auto& entry : fs::directory_iterator(Installed("share/applications"))) {
        const ChildResult result = RunChild("/usr/bin/desktop-file-validate", {entry.path()});
        EXPECT_EQ(result.exitCode, 0) << entry.path() << result.out << result.err;
        EXPECT_EQ(result.out + result.err, "") << entry.path();
    }
    for (const auto& entry : fs::directory_iterator(Installed("share/metainfo"))) {
        const ChildResult result =
            RunChild("/usr/bin/appstreamcli", {"validate", "--no-net", "--pedantic", entry.path()});
        EXPECT_EQ(result.exitCode, 0) << entry.path() << result.out << result.err;
    }
    // The tree as a whole: the data names a desktop entry that is there.
    const ChildResult tree =
        RunChild("/usr/bin/appstreamcli", {"validate-tree", "--no-net", prefix_->Path()});
    EXPECT_EQ(tree.exitCode, 0) << tree.out << tree.err;
}

TEST_F(InstallTest, ViewerShowsTheShippedPictureAndWritesOnlyIntoTheUsersFolders) {
    const std::set<std::string> before = FilesUnder(prefix_->Path());
    const std::string home = user_.File("home");
    const ChildResult result = RunInstalled("plashwell",
                                            {{"HOME", home},
                                             {"XDG_CONFIG_HOME", user_.File("config")},
                                             {"XDG_DATA_HOME", user_.File("data")}},
                                            "File:  800 x 600");
    ExpectShipped(result, "File:  800 x 600", "foot.jpg", "config/plashwell/plashwell.ini");
    EXPECT_NE(Probed().find("desktop=plashwell\n"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(user_.File("data/plashwell/images")));
    EXPECT_FALSE(fs::exists(home));
    EXPECT_EQ(FilesUnder(prefix_->Path()), before);
    EXPECT_TRUE(FilesUnder(elsewhere_.Path()).empty());
}

TEST_F(InstallTest, CompactViewerShowsItsShippedBitmap) {
    const ChildResult result =
        RunInstalled("plashwell-lite", {{"HOME", user_.File("home")}}, "File:  500x 220");
    ExpectShipped(result, "File:  500x 220", "foot.bmp",
                  "home/.config/plashwell/plashwell-lite.ini");
    EXPECT_NE(Probed().find("desktop=plashwell-lite\n"), std::string::npos);
}

TEST_F(InstallTest, NextStepsThroughTheShippedPictures) {
    const ChildResult result = RunInstalled("plashwell", {{"HOME", user_.File("home")}},
                                            "File:  800 x 600", "Next", "File:  320 x 240");
    // After foot.jpg in the natural order of the shipped pictures.
    ExpectShipped(result, "File:  320 x 240", "koi.gif", "home/.config/plashwell/plashwell.ini");
}

TEST_F(InstallTest, WithoutXdgFoldersTheHomeHoldsThem) {
    const std::string home = user_.File("home");
    fs::create_directory(home);
    const ChildResult result = RunInstalled("plashwell", {{"HOME", home}});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(fs::exists(home + "/.config/plashwell/plashwell.ini"));
    EXPECT_TRUE(fs::is_directory(home + "/.local/share/plashwell/images"));
}

// The demo reads its picture from the current folder; installed, from the shipped copy.
TEST_F(InstallTest, DemoShowsItsShippedPictureFromAnotherFolder) {
    const ChildResult result = RunInstalled("plashdemo", {{"HOME", user_.File("home")}}, "");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    const std::string probed = Probed();
    EXPECT_NE(probed.find("desktop=plashdemo\ntitle=Water Ripple\n"), std::string::npos) << probed;
    // The pool floor has many colours; an empty display has one or two.
    const std::size_t at = probed.find("colours=");
    ASSERT_NE(at, std::string::npos) << probed;
    EXPECT_GT(std::stoi(probed.substr(at + 8)), 1000) << probed;
}

// A recording whose stored picture is gone takes the shipped one from the prefix.
TEST_F(InstallTest, RecordingTakesTheShippedPictureForAMissingStoredOne) {
    fs::create_directories(user_.File("config/plashwell"));
    WriteWholeFile(user_.File("config/plashwell/plashwell.ini"),
                   "[All]\r\nFileName=" + user_.File("gone.jpg") + "\r\n");
    ChildOptions options;
    options.folder = elsewhere_.Path();
    options.setEnv = {{"HOME", user_.File("home")}, {"XDG_CONFIG_HOME", user_.File("config")}};
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const ChildResult result = RunChild(
        Installed("bin/plashwell"),
        {"--record", user_.File("clip.gif"), "--size", "64x48", "--seconds", "0.2"}, options);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("recording the bundled picture '" +
                              Installed("share/plashwell/images/foot.jpg") + "'\n"),
              std::string::npos)
        << result.err;
    EXPECT_TRUE(fs::exists(user_.File("clip.gif")));
}

TEST_F(InstallTest, ProgramsAnswerVersionFromThePrefix) {
    const std::pair<std::string, std::string> programs[] = {
        {"plashwell", PLASH_VERSION}, {"plashwell-lite", "1.13"}, {"plashdemo", PLASH_VERSION}};
    for (const auto& [program, version] : programs) {
        const ChildResult result = RunChild(Installed("bin/" + program), {"--version"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, program + " " + version + "\n");
    }
}

// The AppStream data as a packager's settings make it (packaging/metainfo.cmake, which the
// install rules run): the home page and the README's screenshots only where their addresses
// are given, and valid either way. The screenshots are files of the repository's docs/ that
// the README shows, so their addresses stay good.
struct AppStreamCase {
    const char* name;
    const char* homepage;
    const char* screenshots;
    int shots;
};

class AppStreamData : public ::testing::TestWithParam<AppStreamCase> {
  protected:
    TempFolder folder_;
};

TEST_P(AppStreamData, NamesOnlyTheAddressesGivenAndValidates) {
    const AppStreamCase& c = GetParam();
    const std::string file = folder_.File("org.test.plashwell.metainfo.xml");
    const ChildResult made =
        RunChild(PLASH_CMAKE, {"-DOUTPUT=" + file, "-DVERSION=" PLASH_VERSION,
                               "-DAPPSTREAM_ID=org.test.plashwell", "-DDEVELOPERS=Ann Smith",
                               std::string("-DHOMEPAGE=") + c.homepage,
                               std::string("-DSCREENSHOTS_URL=") + c.screenshots, "-P",
                               PLASH_SOURCE_DIR "/packaging/metainfo.cmake"});
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    const std::string data = ReadWholeFile(file);
    EXPECT_NE(data.find("<id>org.test.plashwell</id>"), std::string::npos) << data;
    EXPECT_NE(data.find("<developer_name>Ann Smith</developer_name>"), std::string::npos);
    EXPECT_EQ(data.find("<url type=\"homepage\">" + std::string(c.homepage) + "</url>") !=
                  std::string::npos,
              *c.homepage != '\0')
        << data;
    const std::string readme = ReadWholeFile(PLASH_SOURCE_DIR "/README.md");
    const std::regex image("<image>([^<]*)</image>");
    int shots = 0;
    for (auto it = std::sregex_iterator(data.begin(), data.end(), image);
         it != std::sregex_iterator(); ++it, ++shots) {
        const std::string address = (*it)[1].str();
        const std::string base = std::string(c.screenshots) + "/";
        ASSERT_TRUE(address.starts_with(base)) << address;
        const std::string name = address.substr(base.size());
        EXPECT_TRUE(fs::exists(PLASH_SOURCE_DIR "/docs/" + name)) << name;
        EXPECT_NE(readme.find("](docs/" + name + ")"), std::string::npos) << name;
    }
    EXPECT_EQ(shots, c.shots) << data;
    const ChildResult valid =
        RunChild("/usr/bin/appstreamcli", {"validate", "--no-net", "--pedantic", file});
    EXPECT_EQ(valid.exitCode, 0) << valid.out << valid.err;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, AppStreamData,
    ::testing::Values(AppStreamCase{"NoAddresses", "", "", 0},
                      AppStreamCase{"HomePageOnly", "https://plashwell.test", "", 0},
                      AppStreamCase{"HomePageAndScreenshots", "https://plashwell.test",
                                    "https://plashwell.test/raw/main/docs", 3}),
    [](const auto& param) { return std::string(param.param.name); });

// Each installed program as checksec reads it, from its ELF headers with readelf: a
// position-independent executable, its relocations read-only after start (RELRO and BIND_NOW),
// no executable stack, a stack protector, and fortified C library calls where the build is
// optimised.
struct HardeningCase {
    const char* name;
    const char* file;  // in the prefix
};

class InstalledHardening : public InstallTest,
                           public ::testing::WithParamInterface<HardeningCase> {};

TEST_P(InstalledHardening, ReadFromTheElfFile) {
    const std::string file = Installed(GetParam().file);
    const ChildResult elf =
        RunChild("/usr/bin/readelf",
                 {"-W", "--file-header", "--program-headers", "--dynamic", "--dyn-syms", file});
    ASSERT_EQ(elf.exitCode, 0) << elf.err;
    const std::string& out = elf.out;
    EXPECT_NE(out.find("Type:                              DYN"), std::string::npos) << "not PIE";
    const std::regex flags1(R"(\(FLAGS_1\)\s+Flags:([^\n]*))");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(out, found, flags1)) << "no FLAGS_1";
    EXPECT_NE(found[1].str().find(" PIE"), std::string::npos) << found[0];
    EXPECT_NE(found[1].str().find(" NOW"), std::string::npos) << "no BIND_NOW: " << found[0];
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(\(FLAGS\)\s+BIND_NOW)"))) << "no BIND_NOW";
    EXPECT_NE(out.find("GNU_RELRO"), std::string::npos) << "no RELRO";
    EXPECT_TRUE(std::regex_search(out, std::regex(R"(GNU_STACK( +\S+){5} +RW +)")))
        << "executable stack";
    EXPECT_NE(out.find(" __stack_chk_fail@"), std::string::npos) << "no stack protector";
    if (PLASH_FORTIFIED) {
        EXPECT_TRUE(std::regex_search(out, std::regex(R"( __\w+_chk@)"))) << "nothing fortified";
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, InstalledHardening,
                         ::testing::Values(HardeningCase{"plashwell", "bin/plashwell"},
                                           HardeningCase{"plashwell_lite", "bin/plashwell-lite"},
                                           HardeningCase{"plashdemo", "bin/plashdemo"},
                                           HardeningCase{"plash_decoder",
                                                         "libexec/plashwell/plash-decoder"}),
                         [](const auto& param) { return std::string(param.param.name); });

// The Debian package as a packager builds it (cpack -G DEB) into the folder; empty when it
// could not be built, and why in the failure.
std::string BuildPackage(const TempFolder& out) {
    ChildOptions slow;
    slow.timeoutMilliseconds = 300000;
    const ChildResult built = RunChild(
        PLASH_CPACK,
        {"-G", "DEB", "--config", PLASH_BUILD_DIR "/CPackConfig.cmake", "-B", out.Path()}, slow);
    EXPECT_EQ(built.exitCode, 0) << built.out << built.err;
    for (const auto& entry : fs::directory_iterator(out.Path())) {
        if (entry.path().extension() == ".deb") return entry.path();
    }
    ADD_FAILURE() << "no package built\n" << built.out;
    return {};
}

// The package as a packager builds it: lintian finds nothing wrong, and among its notes none
// says a program lacks the hardening.
TEST(DebianPackage, LintianReportsNoErrorNoWarningAndNoHardeningNote) {
    if (!fs::exists("/usr/bin/lintian")) GTEST_SKIP() << "lintian is not installed";
    const TempFolder out;
    const std::string package = BuildPackage(out);
    ASSERT_FALSE(package.empty());
    ChildOptions slow;
    slow.timeoutMilliseconds = 300000;
    const ChildResult lint = RunChild(
        "/usr/bin/lintian", {"--fail-on", "error,warning", "--display-info", package}, slow);
    EXPECT_EQ(lint.exitCode, 0) << lint.out << lint.err;
    std::istringstream lines(lint.out);
    for (std::string line; std::getline(lines, line);) {
        EXPECT_TRUE(line.starts_with("I: ")) << line;
        // A build without optimisation (the sanitizer build) has no fortified calls.
        if (!PLASH_FORTIFIED && line.find(" hardening-no-fortify-functions ") != std::string::npos)
            continue;
        EXPECT_EQ(line.find(" hardening-"), std::string::npos) << line;
    }
}

// Installed from the package, Help finds the desktop's opener and the labels their font.
TEST(DebianPackage, RecommendsTheOpenerAndTheLabelsFont) {
    if (!fs::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
    const TempFolder out;
    const std::string package = BuildPackage(out);
    ASSERT_FALSE(package.empty());
    const ChildResult fields = RunChild("/usr/bin/dpkg-deb", {"-f", package, "Recommends"});
    EXPECT_NE(fields.out.find("xdg-utils"), std::string::npos) << fields.out;
    EXPECT_NE(fields.out.find("fonts-wine"), std::string::npos) << fields.out;
}

// The maintainer is named once: the package's field and its changelog's signer agree.
TEST(DebianPackage, NamesOneMaintainerInItsFieldAndItsChangelog) {
    if (!fs::exists("/usr/bin/dpkg-deb")) GTEST_SKIP() << "dpkg-deb is not installed";
    const TempFolder out;
    const std::string package = BuildPackage(out);
    ASSERT_FALSE(package.empty());
    const ChildResult field = RunChild("/usr/bin/dpkg-deb", {"-f", package, "Maintainer"});
    ASSERT_EQ(field.exitCode, 0) << field.err;
    const std::string maintainer = field.out.substr(0, field.out.find('\n'));
    ASSERT_FALSE(maintainer.empty());
    const ChildResult unpacked = RunChild("/usr/bin/dpkg-deb", {"-x", package, out.File("tree")});
    ASSERT_EQ(unpacked.exitCode, 0) << unpacked.err;
    const ChildResult changelog = RunChild(
        "/bin/gzip", {"-dc", out.File("tree/usr/share/doc/plashwell/changelog.Debian.gz")});
    EXPECT_NE(changelog.out.find("\n -- " + maintainer + "  "), std::string::npos)
        << maintainer << "\n"
        << changelog.out;
}

}  // namespace
