// The command line: reading it, the picture it names reaching the viewer, and the programs'
// answers to --help, --version and mistakes, run as the real programs.
#include "apps/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "platform/accelerators.h"
#include "system/files.h"
#include "tests/support/child_process.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_run.h"
#include "viewer/main_dialog.h"

namespace fs = std::filesystem;

namespace {

// Covers the command line at three levels. ReadCommandLine, TextRequest and the text functions are
// called directly; the viewer is then run inside the test with a picture name taken through
// ReadCommandLine; last, the built programs are started as child processes and their exit codes
// and output streams compared. The in-process tests read arguments against the two descriptions
// here, while the child processes answer with their own.
constexpr ProgramAbout kViewer{"plashwell", "2.0", "A viewer.", "a picture file"};
// The null last field marks a program that takes no picture: a file name is then an unexpected
// argument, and the usage text leaves out PICTURE.
constexpr ProgramAbout kDemo{"plashdemo", "2.0", "A demo.", nullptr};

// The viewer flag chooses between kViewer and kDemo. An empty picture or problem means the request
// must hold an empty string there.
struct ReadCase {
    const char* name;
    std::vector<std::string> arguments;
    bool viewer;
    StartAction action;
    std::string picture;  // relative to the current directory
    std::string problem;
};

class ReadCommandLineTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadCommandLineTest, DecidesWhatToDo) {
    const ReadCase& c = GetParam();
    const StartRequest request = ReadCommandLine(c.arguments, c.viewer ? kViewer : kDemo);
    EXPECT_EQ(request.action, c.action);
    // An empty name is kept empty, since joining it to the current directory would yield the
    // folder itself. An absolute name replaces the directory in the join, and normalizing is
    // purely textual, so "/srv/x/../y.png" becomes "/srv/y.png" without the file existing.
    const std::string picture =
        c.picture.empty() ? "" : (fs::current_path() / c.picture).lexically_normal().string();
    EXPECT_EQ(request.picture, picture);
    EXPECT_EQ(request.problem, c.problem);
}

// Help wins over a picture given before it, but after "--" the word "--help" is a file name. A
// usage mistake leaves the picture empty, even when a valid name came first, as in "a.jpg -x".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCommandLineTest,
    ::testing::Values(
        ReadCase{"Nothing", {}, true, StartAction::Run, "", ""},
        ReadCase{
            "RelativePicture", {"pics/../pics/a.jpg"}, true, StartAction::Run, "pics/a.jpg", ""},
        ReadCase{"AbsolutePicture", {"/srv/x/../y.png"}, true, StartAction::Run, "/srv/y.png", ""},
        ReadCase{"Help", {"--help"}, true, StartAction::Help, "", ""},
        ReadCase{"ShortHelp", {"-h"}, true, StartAction::Help, "", ""},
        ReadCase{"Version", {"--version"}, true, StartAction::Version, "", ""},
        ReadCase{"HelpAfterPicture", {"a.jpg", "--help"}, true, StartAction::Help, "", ""},
        ReadCase{"UnknownLong",
                 {"--fullscreen"},
                 true,
                 StartAction::Usage,
                 "",
                 "unknown option '--fullscreen'"},
        ReadCase{
            "UnknownShort", {"a.jpg", "-x"}, true, StartAction::Usage, "", "unknown option '-x'"},
        ReadCase{"DashedNameAfterEnd", {"--", "-odd.jpg"}, true, StartAction::Run, "-odd.jpg", ""},
        ReadCase{"HelpNamedAfterEnd", {"--", "--help"}, true, StartAction::Run, "--help", ""},
        ReadCase{"TwoPictures",
                 {"a.jpg", "b.jpg"},
                 true,
                 StartAction::Usage,
                 "",
                 "unexpected argument 'b.jpg': one picture at most"},
        ReadCase{"EmptyName", {""}, true, StartAction::Usage, "", "'' names no picture file"},
        ReadCase{"StandardInput", {"-"}, true, StartAction::Usage, "", "'-' names no picture file"},
        ReadCase{"DemoTakesNoPicture",
                 {"foot.bmp"},
                 false,
                 StartAction::Usage,
                 "",
                 "unexpected argument 'foot.bmp'"},
        ReadCase{"DemoVersion", {"--version"}, false, StartAction::Version, "", ""},
        // Qt's own options, with their values, are the windowing layer's to take.
        ReadCase{"QtOptionsPassedOver",
                 {"-platform", "offscreen", "--display", ":3", "-reverse", "a.jpg"},
                 true,
                 StartAction::Run,
                 "a.jpg",
                 ""},
        // A file name is bytes: one that is no valid UTF-8 is kept byte for byte.
        ReadCase{
            "NameInNoEncoding", {"\xE9t\xE9.jpg"}, true, StartAction::Run, "\xE9t\xE9.jpg", ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(TextRequestTest, FindsHelpAndVersionAmongQtOptions) {
    using V = std::vector<std::string>;
    EXPECT_EQ(TextRequest(V{"-platform", "offscreen", "--help"}), StartAction::Help);
    // The first of the two requests decides, so this order gives Version.
    EXPECT_EQ(TextRequest(V{"--version", "--help"}), StartAction::Version);
    // Run here means that no text was asked for.
    EXPECT_EQ(TextRequest(V{"--", "--help"}), StartAction::Run);
    EXPECT_EQ(TextRequest(V{"a.jpg"}), StartAction::Run);
}

TEST(UsageTextTest, NamesThePictureOnlyWhereOneIsTaken) {
    const std::string viewer = UsageText(kViewer, "/home/ann/.config/plashwell/plashwell.ini");
    EXPECT_EQ(viewer.rfind("Usage: plashwell [OPTION]... [PICTURE]\nA viewer.\n", 0), 0u);
    EXPECT_NE(
        viewer.find("\n  PICTURE           a picture file to show in place of the last one\n"),
        std::string::npos);
    EXPECT_NE(viewer.find("Settings are kept in /home/ann/.config/plashwell/plashwell.ini"),
              std::string::npos);
    const std::string demo = UsageText(kDemo, "");
    EXPECT_EQ(demo.rfind("Usage: plashdemo [OPTION]...\n", 0), 0u);
    EXPECT_EQ(demo.find("PICTURE"), std::string::npos);
    EXPECT_EQ(VersionText(kViewer), "plashwell 2.0\n");
}

// The picture named on the command line, as the viewer takes it at start.
class CommandLinePictureTest : public ::testing::Test {
  protected:
    void Run(const std::string& argument, const std::function<void(ViewerState&)>& script) {
        const StartRequest request = ReadCommandLine(std::vector{argument}, kViewer);
        ASSERT_EQ(request.action, StartAction::Run);
        Viewer() = ViewerState{};
        Viewer().IniPath = folder_.File("viewer.ini");
        Viewer().StartPicture = request.picture;
        RunProgram([] { return MainEntry(kMainBuild); }, [] { return Viewer().MainDialog; },
                   [script] {
                       EXPECT_TRUE(AwaitPicture());
                       script(Viewer());
                   });
    }
    TempFolder folder_;
    // Started from another folder than the picture's, with a stored picture the name replaces.
    CurrentDirectory here_{folder_.Path()};
};

TEST_F(CommandLinePictureTest, NamedPictureIsShownAndKeptAsAFullPath) {
    // The stored picture differs from the named one, so the checks below fail if the settings win
    // over the command line.
    WriteWholeFile(folder_.File("viewer.ini"), "[All]\nFileName=images\\koi.gif\n");
    // The path from the temporary folder to the program's pictures, which the viewer must turn
    // back into the absolute one.
    const std::string relative =
        fs::relative(ProgramFolder() + "/images/lilypond.png", folder_.Path()).string();
    const std::string absolute = ProgramFolder() + "/images/lilypond.png";
    Run(relative, [&](ViewerState& s) {
        EXPECT_EQ(s.FileName, absolute);
        EXPECT_EQ(s.ImageW, 1280);
        EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  1280 x 720");
        EXPECT_EQ(GetStatusText(s.StatusBar, 3), "  lilypond.png");
    });
    // Read after the run has ended, to show that the full path, not the relative argument, was
    // written to the settings.
    EXPECT_NE(ReadWholeFile(folder_.File("viewer.ini")).find("FileName=" + absolute),
              std::string::npos);
}

TEST_F(CommandLinePictureTest, MissingPictureShowsThePlaceholder) {
    // The name is kept as a full path although nothing could be loaded, and the status bar still
    // shows it. The 500 x 220 is the size of the placeholder.
    Run("gone.jpg", [this](ViewerState& s) {
        EXPECT_EQ(s.FileName, folder_.File("gone.jpg"));
        EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  500 x 220");
        EXPECT_EQ(GetStatusText(s.StatusBar, 3), "  gone.jpg");
    });
}

// The real programs, answering before any window opens.
struct ProgramCase {
    const char* name;
    const char* program;
    std::vector<std::string> arguments;
    // In the table 0 goes with help and version, 2 with a mistake.
    int exitCode;
    // Empty means that the stream must stay empty, not that its content is ignored; the same holds
    // for errStart.
    std::string outStart;  // what standard output begins with
    std::string errStart;  // what standard error begins with
};

class ProgramAnswerTest : public ::testing::TestWithParam<ProgramCase> {
  protected:
    TempFolder runtime_;
};

TEST_P(ProgramAnswerTest, AnswersOnTheRightStream) {
    const ProgramCase& c = GetParam();
    ChildOptions options;
    fs::permissions(runtime_.Path(), fs::perms::owner_all);
    options.setEnv["XDG_RUNTIME_DIR"] = runtime_.Path();
    if (c.exitCode == 0) {
        // Help and version need no display at all.
        options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    }
    const ChildResult result = RunChild(ProgramFolder() + "/" + c.program, c.arguments, options);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out.rfind(c.outStart, 0), 0u) << result.out;
    EXPECT_EQ(result.err.rfind(c.errStart, 0), 0u) << result.err;
    if (c.outStart.empty()) {
        EXPECT_EQ(result.out, "");
    }
    if (c.errStart.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        // The mistake in one line and where to look, not the whole help.
        EXPECT_EQ(result.err, c.errStart + "Try '" + c.program + " --help'.\n");
    }
}

// The viewer and the demo take their version from PLASH_VERSION, joined to the text at compile
// time, while the lite program reports its own 1.13. The "-platform xcb" row has no display to
// connect to, so help must be answered before Qt acts on the option.
INSTANTIATE_TEST_SUITE_P(
    Programs, ProgramAnswerTest,
    ::testing::Values(
        ProgramCase{"ViewerHelp",
                    "plashwell",
                    {"--help"},
                    0,
                    "Usage: plashwell [OPTION]... [PICTURE]\n",
                    ""},
        ProgramCase{
            "ViewerVersion", "plashwell", {"--version"}, 0, "plashwell " PLASH_VERSION "\n", ""},
        ProgramCase{"ViewerHelpBesideQtOptions",
                    "plashwell",
                    {"-platform", "xcb", "-h"},
                    0,
                    "Usage: plashwell",
                    ""},
        ProgramCase{"ViewerUnknownOption",
                    "plashwell",
                    {"--bogus"},
                    2,
                    "",
                    "plashwell: unknown option '--bogus'\n"},
        // Qt takes its own option; only the unknown one is left to refuse.
        ProgramCase{"ViewerQtOptionTaken",
                    "plashwell",
                    {"-platform", "offscreen", "-q"},
                    2,
                    "",
                    "plashwell: unknown option '-q'\n"},
        ProgramCase{"LiteHelp",
                    "plashwell-lite",
                    {"--help"},
                    0,
                    "Usage: plashwell-lite [OPTION]... [PICTURE]\n",
                    ""},
        ProgramCase{"LiteVersion", "plashwell-lite", {"--version"}, 0, "plashwell-lite 1.13\n", ""},
        ProgramCase{"LiteUnknownOption",
                    "plashwell-lite",
                    {"--map"},
                    2,
                    "",
                    "plashwell-lite: unknown option '--map'\n"},
        ProgramCase{"DemoHelp", "plashdemo", {"--help"}, 0, "Usage: plashdemo [OPTION]...\n", ""},
        ProgramCase{
            "DemoVersion", "plashdemo", {"--version"}, 0, "plashdemo " PLASH_VERSION "\n", ""},
        ProgramCase{"DemoPicture",
                    "plashdemo",
                    {"foot.bmp"},
                    2,
                    "",
                    "plashdemo: unexpected argument 'foot.bmp'\n"}),
    [](const auto& param) { return std::string(param.param.name); });

// A mistake is answered before the windowing layer starts: it needs no display either, and
// Qt's own options beside it are passed over without starting Qt.
TEST(ProgramMistakes, NeedNoDisplay) {
    TempFolder runtime;
    fs::permissions(runtime.Path(), fs::perms::owner_all);
    ChildOptions options;
    options.setEnv["XDG_RUNTIME_DIR"] = runtime.Path();
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        std::string err;
    } cases[] = {
        {"plashwell", {"--bogus"}, "plashwell: unknown option '--bogus'\n"},
        {"plashwell", {"-platform", "xcb", "-q"}, "plashwell: unknown option '-q'\n"},
        {"plashwell-lite",
         {"a.bmp", "b.bmp"},
         "plashwell-lite: unexpected argument 'b.bmp': one picture at most\n"},
        {"plashdemo", {"foot.bmp"}, "plashdemo: unexpected argument 'foot.bmp'\n"},
    };
    for (const auto& c : cases) {
        const ChildResult result =
            RunChild(ProgramFolder() + "/" + c.program, c.arguments, options);
        EXPECT_EQ(result.exitCode, 2) << c.program << " " << c.arguments.front() << result.err;
        EXPECT_EQ(result.err, c.err + "Try '" + c.program + " --help'.\n");
        EXPECT_EQ(result.out, "");
    }
}

// The program's --help, asked with no display.
ChildResult HelpOf(const std::string& program) {
    ChildOptions options;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    return RunChild(ProgramFolder() + "/" + program, {"--help"}, options);
}

// --help ends with the build's keys, one line each with the command it sends.
struct KeyListCase {
    const char* name;
    const char* program;
    // The build whose command table the program's output is compared with; it has to belong to the
    // program named beside it.
    const ViewerBuild* build;
};

class HelpKeysTest : public ::testing::TestWithParam<KeyListCase> {};

TEST_P(HelpKeysTest, ListsEveryKeyOfTheBuildWithItsCommand) {
    const ChildResult result = HelpOf(GetParam().program);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::size_t keys = result.out.find("\nKeys:\n");
    ASSERT_NE(keys, std::string::npos) << result.out;
    const CommandTable& table = GetParam().build->commands;
    // The lines after "Keys:", each the key, blanks, and what it does.
    std::map<std::string, std::string> listed;
    std::istringstream lines(result.out.substr(keys + 7));
    for (std::string line; std::getline(lines, line) && line.starts_with("  ");) {
        const std::size_t gap = line.find(' ', 2);
        ASSERT_NE(gap, std::string::npos) << line;
        listed[line.substr(2, gap - 2)] = line.substr(line.find_first_not_of(' ', gap));
    }
    // The command keys, and the window's own full-screen keys.
    EXPECT_EQ(listed.size(), table.keys.size() + 2) << result.out;
    for (const Accel& key : table.keys) {
        const CommandRow* row = FindCommand(table, key.command);
        EXPECT_EQ(listed[AcceleratorText(key)], std::string(row->text) + ": " + row->tooltip)
            << result.out;
    }
    EXPECT_TRUE(listed["F11"].starts_with("Full Screen: ")) << result.out;
    EXPECT_EQ(listed["Escape"], "Leave Full Screen") << result.out;
}

// Every program's help fits a terminal of 80 columns, and in each table (the options, the
// keys) the texts start in one column.
struct HelpLayoutCase {
    const char* name;
    const char* program;
};

class HelpLayoutTest : public ::testing::TestWithParam<HelpLayoutCase> {};

TEST_P(HelpLayoutTest, FitsEightyColumnsWithEachTablesTextsInOneColumn) {
    const ChildResult result = HelpOf(GetParam().program);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    std::set<std::size_t> columns;  // of the present table
    for (std::string line; std::getline(lines, line);) {
        // Only a word longer than a line (a settings file's deep path) may pass the edge.
        const bool oneWord = line.find(' ', line.find_first_not_of(' ')) == std::string::npos;
        EXPECT_TRUE(line.size() <= 80 || oneWord) << line;
        if (!line.starts_with("  ")) {
            EXPECT_LE(columns.size(), 1u) << "texts out of line before: " << line;
            columns.clear();
            continue;
        }
        // A row, "  term  text" (options start at 2 or 6), or a text on a line of its own:
        // a wrapped one, or one after a long term.
        const std::size_t start = line.find_first_not_of(' ');
        if (start > 6) {
            columns.insert(start);
            continue;
        }
        const std::size_t gap = line.find("  ", start);
        if (gap != std::string::npos) columns.insert(line.find_first_not_of(' ', gap));
    }
    EXPECT_LE(columns.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Programs, HelpLayoutTest,
                         ::testing::Values(HelpLayoutCase{"Viewer", "plashwell"},
                                           HelpLayoutCase{"Lite", "plashwell-lite"},
                                           HelpLayoutCase{"Demo", "plashdemo"}),
                         [](const auto& param) { return std::string(param.param.name); });

INSTANTIATE_TEST_SUITE_P(Programs, HelpKeysTest,
                         ::testing::Values(KeyListCase{"Viewer", "plashwell", &kMainBuild},
                                           KeyListCase{"Lite", "plashwell-lite", &kLiteBuild}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
