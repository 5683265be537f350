// The settings file on real files in a temporary folder: key order and forms, defaults,
// placement of a real dialog, what a save keeps, and files or folders that fight back.
#include "viewer/settings_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/window.h"
#include "system/files.h"
#include "system/profile_file.h"
#include "system/settings_number.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// Drives Settings() through its "get" and "save" actions on real files, then checks the loaded
// ViewerState fields and the text left on disk. The tests built on the shared fixture write or
// omit a file, call Get(), change fields, call Save() and compare lines or key names. The list
// below is the expected key order of a full save, placement keys first. The helpers cut shorter
// lists from it by position, so inserting or moving a key also changes what the compact build and
// the placement tests expect.
const std::vector<std::string> kMainKeys = {
    "Left",          "Top",     "Width",      "Height",     "FileName",   "LockImage", "BGColor",
    "GrayScale",     "RipRad",  "Disturb",    "Decay",      "Refract",    "Interval",  "Rain",
    "ShowTrackBars", "TBH",     "MapCell",    "MapX",       "MapY",       "MapW",      "MapH",
    "MapAsColor",    "AutoFit", "MapDialogX", "MapDialogY", "MapDialogW", "MapDialogH"};

// Works on its own copy, so the shared list stays whole. It drops the first four entries by
// position: the list must hold at least four keys and begin with Left, Top, Width and Height.
std::vector<std::string> WithoutPlacement(std::vector<std::string> keys) {
    keys.erase(keys.begin(), keys.begin() + 4);
    return keys;
}

// The compact build stops after TBH, the sixteenth key, so everything from MapCell on, AutoFit
// included, is missing from its file.
std::vector<std::string> LiteKeys() {
    return {kMainKeys.begin(), kMainKeys.begin() + 16};
}

// The lines of a file, without their ends.
std::vector<std::string> Lines(const std::string& text) {
    // A final line end adds no empty last line, because getline stops there; a blank line inside
    // the text still counts as an entry.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Takes off one carriage return, so files with either kind of line end compare alike.
        // Tests that care about the ends look at the raw text instead.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The key names of a file holding nothing but section "All".
std::vector<std::string> KeysOf(const std::string& text) {
    std::vector<std::string> keys;
    for (const std::string& line : Lines(text)) {
        if (line == "[All]") continue;
        // A line without '=' is returned whole, since find gives npos. A stray comment or blank
        // line thus shows up as an extra key and fails the comparison.
        keys.push_back(line.substr(0, line.find('=')));
    }
    return keys;
}

// Compares whole lines, so "Decay= 90" is not satisfied by "Decay= 900", and the blank after '='
// matters.
bool HasLine(const std::string& text, const std::string& wanted) {
    for (const std::string& line : Lines(text)) {
        if (line == wanted) return true;
    }
    return false;
}

class SettingsFileTest : public ::testing::Test {
  protected:
    void TearDown() override {
        // Many tests never call OpenWindow(), so the handle is checked before the window is
        // destroyed.
        if (IsWindow(state.MainDialog)) DestroyWindow(state.MainDialog);
    }

    void OpenWindow() {
        // The size of 400 by 500 is neither build's first-run size, so a Get() that fails to place
        // the window is noticed.
        state.MainDialog = CreateDialogWindow("Plashwell   v2.0", WS_OVERLAPPEDWINDOW, 300, 300,
                                              400, 500, nullptr);
        ShowWindow(state.MainDialog, ShowCommand::Normal);
        // The pending messages are handled here so that the window is really shown before a test
        // reads or changes its placement.
        ProcessPendingMessages();
    }

    // Both helpers pass the path in the temporary folder. The two-argument form of Settings() uses
    // the file beside the program, which only SettingsPathTest at the end is meant to touch.
    void Get() { Settings(state, "get", ini); }
    void Save() { Settings(state, "save", ini); }

    TempFolder temp;
    // Built from temp, so it must stay declared after it: members are initialised in order of
    // declaration.
    std::string ini = temp.File("plashwell.ini");
    ViewerState state;
};

// Runs without a window, which shows that loading does not depend on one. The expected values are
// also the ones other tests rely on when a key is missing, such as 90 for Decay and 40 for
// Interval.
TEST_F(SettingsFileTest, WithoutAFileEveryFieldTakesItsDefault) {
    Get();
    EXPECT_EQ(state.FileName, "images\\foot.jpg");
    EXPECT_EQ(state.LockImage, 0);
    EXPECT_EQ(state.BGColor, 65535);
    EXPECT_EQ(state.GrayScale, 0);
    EXPECT_EQ(state.Params.RipRad, 5);
    EXPECT_EQ(state.Params.Disturb, 512);
    EXPECT_EQ(state.Params.Decay, 90);
    EXPECT_EQ(state.Params.Refract, 1024);
    EXPECT_EQ(state.Params.Interval, 40);
    EXPECT_EQ(state.RainOn, 0);
    EXPECT_EQ(state.ShowTrackBars, 0);
    EXPECT_EQ(state.TBH, 210);
    EXPECT_EQ(state.MapCell, 10);
    EXPECT_EQ(state.MapX, 0);
    EXPECT_EQ(state.MapY, 0);
    EXPECT_EQ(state.MapW, 50);
    EXPECT_EQ(state.MapH, 50);
    EXPECT_EQ(state.MapAsColor, 0);
    EXPECT_EQ(state.AutoFit, 1);
    EXPECT_EQ(state.MapDialogX, 200);
    EXPECT_EQ(state.MapDialogY, 400);
    EXPECT_EQ(state.MapDialogW, 500);
    EXPECT_EQ(state.MapDialogH, 500);
    EXPECT_FALSE(fs::exists(ini));  // reading never writes
}

// One build with what its first run must give: the keys in file order, the window placement and
// the picture name. The name field becomes part of the test name, so it must be unique and made of
// letters and digits.
struct BuildCase {
    const char* name;
    const ViewerBuild* build;
    std::vector<std::string> keys;
    Rect placement;
    const char* fileName;
};

class SettingsBuildTest : public SettingsFileTest,
                          public ::testing::WithParamInterface<BuildCase> {};

TEST_P(SettingsBuildTest, FirstRunPlacesTheWindowAndFirstSaveWritesEveryKeyInOrder) {
    const BuildCase& c = GetParam();
    // Set before Get(), because the build decides both the defaults and which keys are read and
    // written.
    state.build = c.build;
    OpenWindow();
    Get();
    // The move asked for by Get() may still be waiting as messages, so they are handled before the
    // rectangle is read.
    ProcessPendingMessages();
    Rect placed = GetWindowRect(state.MainDialog);
    EXPECT_EQ(placed.left, c.placement.left);
    EXPECT_EQ(placed.top, c.placement.top);
    EXPECT_EQ(placed.Width(), c.placement.Width());
    EXPECT_EQ(placed.Height(), c.placement.Height());
    EXPECT_EQ(state.FileName, c.fileName);

    Save();
    std::string text = ReadWholeFile(ini);
    // Stops the test here if nothing was written, since front() on an empty list of lines is
    // undefined.
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(Lines(text).front(), "[All]");
    EXPECT_EQ(KeysOf(text), c.keys);
    // A number that is not negative is written with a blank where the minus sign would stand,
    // while a file name follows '=' directly.
    EXPECT_TRUE(HasLine(text, "Left= " + std::to_string(c.placement.left)));
    EXPECT_TRUE(HasLine(text, "Height= " + std::to_string(c.placement.Height())));
    EXPECT_TRUE(HasLine(text, "FileName="s + c.fileName));
    EXPECT_TRUE(HasLine(text, "Decay= 90"));
    EXPECT_TRUE(HasLine(text, "BGColor= 65535"));
    EXPECT_TRUE(HasLine(text, "LockImage= 0"));
}

INSTANTIATE_TEST_SUITE_P(
    Builds, SettingsBuildTest,
    ::testing::Values(
        BuildCase{"Main", &kMainBuild, kMainKeys, {300, 300, 800, 630}, "images\\foot.jpg"},
        BuildCase{"Lite", &kLiteBuild, LiteKeys(), {100, 100, 600, 585}, "images\\foot.bmp"}),
    [](const ::testing::TestParamInfo<BuildCase>& param) { return param.param.name; });

// Mixes the forms a hand-edited file may hold: &HFF loads as 255, 1e3 as 1000, 91.5 as 92, and the
// blanks around pics/b.png are dropped. The save then writes plain numbers, so BGColor=&HFF comes
// back as "BGColor= 255".
TEST_F(SettingsFileTest, StoredValuesLoadAndSaveBack) {
    WriteWholeFile(ini,
                   "[All]\nLeft= 8\nTop= 20\nWidth= 640\nHeight= 480\nFileName= pics/b.png \n"
                   "LockImage= 1\nBGColor=&HFF\nGrayScale=3\nRipRad= 7\nDisturb=1e3\n"
                   "Decay=91.5\nRefract=-2147483648\nInterval= 20\nRain= 1\nShowTrackBars= 1\n"
                   "TBH= 999\nMapCell= 25\nMapX=-4\nMapY= 6\nMapW= 30\nMapH= 40\n"
                   "MapAsColor= 1\nAutoFit= 0\nMapDialogX= 1\nMapDialogY= 2\nMapDialogW= 3\n"
                   "MapDialogH= 4\n");
    OpenWindow();
    Get();
    ProcessPendingMessages();
    Rect placed = GetWindowRect(state.MainDialog);
    EXPECT_EQ(placed.left, 8);
    EXPECT_EQ(placed.top, 20);
    EXPECT_EQ(placed.Width(), 640);
    EXPECT_EQ(placed.Height(), 480);
    EXPECT_EQ(state.FileName, "pics/b.png");
    EXPECT_EQ(state.LockImage, 1);
    EXPECT_EQ(state.BGColor, 255);
    EXPECT_EQ(state.GrayScale, 3);
    EXPECT_EQ(state.Params.RipRad, 7);
    EXPECT_EQ(state.Params.Disturb, 1000);
    EXPECT_EQ(state.Params.Decay, 92);
    // The literal 2147483648 does not fit a 32-bit int, so the lowest value is written as a
    // subtraction.
    EXPECT_EQ(state.Params.Refract, -2147483647 - 1);
    EXPECT_EQ(state.Params.Interval, 20);
    EXPECT_EQ(state.TBH, 999);
    EXPECT_EQ(state.MapX, -4);
    EXPECT_EQ(state.AutoFit, 0);
    EXPECT_EQ(state.MapDialogH, 4);

    Save();
    std::string text = ReadWholeFile(ini);
    EXPECT_EQ(KeysOf(text), kMainKeys);
    for (const char* line : {"Left= 8", "BGColor= 255", "Decay= 92", "Refract=-2147483648",
                             "MapX=-4", "FileName=pics/b.png", "GrayScale= 3"}) {
        EXPECT_TRUE(HasLine(text, line)) << line;
    }
}

// Checks number reading through the whole file path, key matching included: "decay = -4 " shows
// that letter case and blanks around the key do not matter. Halves go to the even neighbour, so
// 90.5 gives 90 but 91.5 gives 92, and a value too large stops at 2147483647.
TEST_F(SettingsFileTest, DecayValueTexts) {
    struct Case {
        const char* line;
        std::int32_t decay;
    };
    const Case cases[] = {{"Decay=&H5A", 90}, {"Decay=90.5", 90},
                          {"Decay=91.5", 92}, {"Decay=abc", 0},
                          {"Decay=", 0},      {"decay = -4 ", -4},
                          {"Decay=1e2", 100}, {"Decay=99999999999", 2147483647}};
    for (const Case& c : cases) {
        WriteWholeFile(ini, "[All]\n"s + c.line + "\n");
        // A value that no case expects, so a Get() that leaves the field alone cannot pass by
        // holding the previous result.
        state.Params.Decay = 12345;
        Get();
        EXPECT_EQ(state.Params.Decay, c.decay) << c.line;
    }
}

// A key that is present but empty reads as an empty text or 0. Only a missing key takes the
// default, which for these three would be images\foot.jpg, 65535 and 1.
TEST_F(SettingsFileTest, EmptyValuesAreNotDefaults) {
    WriteWholeFile(ini, "[All]\nFileName=\nBGColor=\nAutoFit=\n");
    Get();
    EXPECT_EQ(state.FileName, "");
    EXPECT_EQ(state.BGColor, 0);
    EXPECT_EQ(state.AutoFit, 0);
}

struct ShowCase {
    const char* name;
    ShowCommand command;
};

class SettingsPlacementTest : public SettingsFileTest,
                              public ::testing::WithParamInterface<ShowCase> {};

// While the window is maximized or minimized its rectangle is not the one to restore, so a save
// must leave the four placement keys as the file has them, whether absent or present.
TEST_P(SettingsPlacementTest, SaveKeepsTheStoredPlacement) {
    OpenWindow();
    Get();
    // Comes after Get(), which places the window itself; the state under test has to be the one in
    // force when Save() runs.
    ShowWindow(state.MainDialog, GetParam().command);
    ProcessPendingMessages();

    // Never stored before: the four keys stay absent.
    Save();
    EXPECT_EQ(KeysOf(ReadWholeFile(ini)), WithoutPlacement(kMainKeys));

    // Stored before: kept as they were, where they were.
    const std::string placement = "[All]\nLeft= 11\nTop=-12\nWidth= 13\nHeight= 14\n";
    // Replaces the file without loading it, so the numbers 11, -12, 13 and 14 are unknown to the
    // state and can survive only if the save takes them from the file.
    WriteWholeFile(ini, placement);
    Save();
    std::string text = ReadWholeFile(ini);
    EXPECT_EQ(text.substr(0, placement.size()), placement);
    EXPECT_EQ(KeysOf(text), kMainKeys);
}

INSTANTIATE_TEST_SUITE_P(States, SettingsPlacementTest,
                         ::testing::Values(ShowCase{"Maximized", ShowCommand::Maximize},
                                           ShowCase{"Minimized", ShowCommand::Minimize}),
                         [](const ::testing::TestParamInfo<ShowCase>& param) {
                             return param.param.name;
                         });

// A save edits the file rather than rewriting it. Section and key names match in any letter case,
// a known key is rewritten on its own line in the standard spelling ("decay= 5" becomes "Decay=
// 60"), and the Decay in [Before] stays 1.
TEST_F(SettingsFileTest, SaveKeepsUnknownKeysCommentsAndOtherSections) {
    const std::string before =
        "; written by hand\r\n[Before]\r\nDecay= 1\r\n\r\n[ALL]\r\nUnknown=keep me\r\n"
        "decay= 5\r\n; note\r\nLockImage=1\r\nMapCell= 77\r\n\r\n[After]\r\nX=y\r\n";
    WriteWholeFile(ini, before);
    state.build = &kLiteBuild;
    Get();
    EXPECT_EQ(state.Params.Decay, 5);
    EXPECT_EQ(state.MapCell, 0);  // the compact build neither reads nor writes map keys
    state.Params.Decay = 60;
    // Differs from both the stored 77 and the unread 0, so a map key written by mistake would show
    // in the text.
    state.MapCell = 5;
    Save();
    std::string text = ReadWholeFile(ini);
    const std::string head =
        "; written by hand\r\n[Before]\r\nDecay= 1\r\n\r\n[ALL]\r\n"
        "Unknown=keep me\r\nDecay= 60\r\n; note\r\nLockImage= 1\r\n"
        "MapCell= 77\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // Keys missing from the file are added at the end of their own section, ahead of the blank
    // line that parts it from [After].
    EXPECT_NE(text.find("\r\n\r\n[After]\r\nX=y\r\n"), std::string::npos);
    EXPECT_EQ(text.find("MapCell= 5"), std::string::npos);
    // Every line ends as the file's lines did.
    EXPECT_EQ(text.find("\n"), text.find("\r\n") + 1);
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_EQ(text[at - 1], '\r');
    }
}

TEST_F(SettingsFileTest, BinaryJunkAndMegabyteLinesCostNoKeys) {
    // The s suffix keeps the zero bytes, which a plain literal would end at. The junk has a line
    // with '=', a line of one megabyte and an unclosed '[', which must not end the section.
    const std::string junk = "\0\xff\xfe\x01=\0\n"s + std::string(1 << 20, 'z') + "\n[\0\n"s;
    WriteWholeFile(ini, junk + "[All]\n" + junk + "Decay= 70\nFileName=x.bmp\n" + junk);
    Get();
    EXPECT_EQ(state.Params.Decay, 70);
    EXPECT_EQ(state.FileName, "x.bmp");
    EXPECT_EQ(state.Params.RipRad, 5);
    state.Params.Decay = 71;
    Save();
    std::string text = ReadWholeFile(ini);
    // The 6 is the length of "[All]\n". Everything before the Decay line must come back byte for
    // byte, junk included.
    EXPECT_EQ(text.substr(0, junk.size() + 6 + junk.size()), junk + "[All]\n" + junk);
    EXPECT_TRUE(HasLine(text, "Decay= 71"));
}

struct LargeShape {
    const char* name;
    std::string unit;  // repeated until the file holds nearly 16 MB
};

// Holds no ViewerState, because the state is created inside the child process whose memory is
// measured.
class SettingsLargeFileTest : public ::testing::TestWithParam<LargeShape> {
  protected:
    TempFolder temp;
    std::string ini = temp.File("plashwell.ini");
};

// Start and close with an INI at the size bound, of any shape, cost at most three times the
// file in memory (the time is measured by the settings benchmark).
TEST_P(SettingsLargeFileTest, StartAndCloseWithinThreeTimesTheFile) {
    // Decay is 80 rather than the default 90, so the child's result proves that the file was read
    // and not refused for its size.
    std::string text = "[All]\nDecay= 80\n";
    const std::string& unit = GetParam().unit;
    // Room for the keys the save adds, so the file stays readable.
    text.reserve(ProfileDocument::kMaxFileBytes);
    while (text.size() + unit.size() <= ProfileDocument::kMaxFileBytes - 1024) text += unit;
    WriteWholeFile(ini, text);
    const auto size = static_cast<std::int64_t>(text.size());
    text = {};
    const std::string path = ini;
    // Load and save both run in the child, so the peak covers one whole start and close and leaves
    // out this process. Only the decay value and the file come back.
    const ChildRun run = RunInChild([&path]() -> std::int64_t {
        ViewerState state;
        Settings(state, "get", path);
        const std::int32_t decay = state.Params.Decay;
        Settings(state, "save", path);
        return decay;
    });
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.result, 80);
    ProfileDocument saved;
    // Loading the result again shows that the added keys did not push the file over the size
    // bound.
    ASSERT_EQ(saved.Load(ini), ProfileDocument::LoadResult::Read);
    EXPECT_EQ(saved.Get("All", "Decay"), "80");
    // MapDialogH is the last key of the list and was not in the file, so finding it shows that the
    // save got to its end. With "OneLongLine" the text has no final line end, and the key must
    // still start a line of its own.
    EXPECT_EQ(saved.Get("All", "MapDialogH"), "500");
    EXPECT_GE(static_cast<std::int64_t>(saved.Text().size()), size);
    if (MemoryFiguresAreReal()) {
        EXPECT_LE(run.peakGrowth, 3 * size) << "peak " << (run.peakGrowth >> 20) << " MB";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SettingsLargeFileTest,
    ::testing::Values(LargeShape{"BlankLines", "\n"}, LargeShape{"CrLfBlankLines", "\r\n"},
                      LargeShape{"ShortKeys", "a=\n"}, LargeShape{"EmptySections", "[]\n"},
                      LargeShape{"SectionsAll", "[All]\n"}, LargeShape{"OneLongLine", "x"}),
    [](const ::testing::TestParamInfo<LargeShape>& param) { return param.param.name; });

// A file just below the size bound: the save keeps the window's place and every setting, and
// leaves out the file's last other lines, saying so in one line.
TEST_F(SettingsFileTest, AFileNearTheBoundKeepsEverySettingAndSaysWhatWent) {
    const std::string line = ";" + std::string(62, 'c') + "\n";
    std::string old = "[All]\nDecay= 80\n";
    while (old.size() + line.size() <= ProfileDocument::kMaxFileBytes - 16) old += line;
    WriteWholeFile(ini, old);
    OpenWindow();
    Get();
    ASSERT_EQ(state.Params.Decay, 80);
    SetWindowPos(state.MainDialog, 120, 140, 420, 380, 0);
    ProcessPendingMessages();
    const Rect placed = GetRestoredWindowRect(state.MainDialog);
    state.Params.Decay = 70;
    testing::internal::CaptureStderr();
    Save();
    const std::string said = testing::internal::GetCapturedStderr();
    const std::string text = ReadWholeFile(ini);
    EXPECT_LE(text.size(), ProfileDocument::kMaxFileBytes);
    // The other lines stay in their order, all but the last few.
    const std::size_t kept = old.size() - 16 - 20 * line.size();
    EXPECT_TRUE(text.size() > 16 + kept && text.compare(16, kept, old, 16, kept) == 0);
    EXPECT_TRUE(HasLine(text, "Decay= 70"));
    EXPECT_TRUE(HasLine(text, "Width=" + FormatNumber(placed.Width())));
    EXPECT_TRUE(HasLine(text, "MapDialogH= 500"));
    EXPECT_NE(said.find(ini + " would pass 16 MB"), std::string::npos) << said;
    EXPECT_NE(said.find(" of its other lines from line "), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;

    ViewerState next;
    Settings(next, "get", ini);
    EXPECT_EQ(next.Params.Decay, 70);
    EXPECT_EQ(ReadStoredWindowSize(kMainBuild, ini).width, placed.Width());
}

// Depends on the name the save gives its temporary file, the settings path plus process id and
// ".tmp". If that naming changes, the folder no longer blocks the save and the old text is
// replaced.
TEST_F(SettingsFileTest, UnwritableFolderKeepsTheOldFile) {
    const std::string old = "[All]\nDecay= 1\n[Mine]\nA=b\n";
    WriteWholeFile(ini, old);
    // The new file cannot be made: a folder stands where it would be written.
    fs::create_directory(ini + "." + std::to_string(::getpid()) + ".tmp");
    Get();
    state.Params.Decay = 50;
    Save();
    EXPECT_EQ(ReadWholeFile(ini), old);

    // A settings path below a file: nothing can be read or written, and nothing breaks.
    std::string below = ini + "/plashwell.ini";
    Settings(state, "save", below);
    Settings(state, "get", below);
    // Decay was 50 before the call, so 90 shows that a path that cannot be opened gives defaults,
    // just like a missing file.
    EXPECT_EQ(state.Params.Decay, 90);
    EXPECT_EQ(ReadWholeFile(ini), old);
}

TEST_F(SettingsFileTest, UnreadableFileGivesDefaultsAndIsNotReplaced) {
    fs::create_directory(ini);
    // Makes the folder at the settings path non-empty; the inner folder is gone if a save ever
    // clears the way for its new file.
    fs::create_directory(ini + "/inside");
    Get();
    EXPECT_EQ(state.Params.Interval, 40);
    Save();
    EXPECT_TRUE(fs::is_directory(ini + "/inside"));
}

// Reading drops blanks around a plain value, so names with outer blanks or quotes come back only
// if the save marks them in some way that the load undoes.
TEST_F(SettingsFileTest, FileNamesRoundTrip) {
    const std::string names[] = {"C:\\pics\\a b.jpg",
                                 "images/\xc3\xa9t\xc3\xa9 \xe6\xb0\xb4.png",
                                 " lead and trail ",
                                 "\"quoted\"",
                                 "'single'",
                                 "it's=ok;#[x]",
                                 ""};
    for (const std::string& name : names) {
        state.FileName = name;
        Save();
        // Overwrites the field so that the name compared next can only have come from the file.
        state.FileName = "changed";
        Get();
        EXPECT_EQ(state.FileName, name);
    }
    // A line break cannot stand in one line: the name stored before stays.
    state.FileName = "kept.jpg";
    Save();
    state.FileName = "two\nlines.jpg";
    Save();
    Get();
    EXPECT_EQ(state.FileName, "kept.jpg");
    // One section line plus 23 keys, the four placement keys being absent as no window is open. A
    // name split at its line break would add a line.
    EXPECT_EQ(Lines(ReadWholeFile(ini)).size(), 1 + WithoutPlacement(kMainKeys).size());
}

// Names stay whole as long as any path can be; a longer one is cut between characters.
TEST_F(SettingsFileTest, FileNameKeepsWholePaths) {
    const std::string e = "\xc3\xa9";  // two bytes, one character
    const std::string longPath = "/" + std::string(kMaxPathBytes - 1, 'a');
    struct Case {
        std::string stored;
        std::string loaded;
    };
    // The limit counts bytes. With kMaxPathBytes - 1 letters and the two-byte character, the cut
    // would fall inside that character, so it goes entirely; with one letter fewer it ends exactly
    // at the limit and only the "b" is lost.
    const Case cases[] = {
        {std::string(300, 'a'), std::string(300, 'a')},
        {longPath, longPath},
        {longPath + "b", longPath},
        {std::string(kMaxPathBytes - 1, 'a') + e, std::string(kMaxPathBytes - 1, 'a')},
        {std::string(kMaxPathBytes - 2, 'a') + e + "b", std::string(kMaxPathBytes - 2, 'a') + e},
    };
    for (const Case& c : cases) {
        WriteWholeFile(ini, "[All]\nFileName=" + c.stored + "\n");
        Get();
        EXPECT_EQ(state.FileName, c.loaded);
        // A name that was cut once must be stable: saving and loading it again may not shorten it
        // further.
        Save();
        Get();
        EXPECT_EQ(state.FileName, c.loaded);
    }
}

// The action must match exactly, in letter case and without blanks. Decay is set to 33, neither
// the stored 1 nor the default 90, so a load of any kind would show.
TEST_F(SettingsFileTest, OtherActionsDoNothing) {
    const std::string old = "[All]\nDecay= 1\n";
    WriteWholeFile(ini, old);
    for (const char* action : {"Get", "SAVE", "", "get ", " save", "load"}) {
        state.Params.Decay = 33;
        Settings(state, action, ini);
        EXPECT_EQ(state.Params.Decay, 33) << action;
        EXPECT_EQ(ReadWholeFile(ini), old) << action;
    }
    fs::remove(ini);
    // With the file gone, a near miss of "save" must not create one either.
    Settings(state, "Save", ini);
    EXPECT_FALSE(fs::exists(ini));
}

TEST(SettingsPathTest, BesideTheProgramNamedAfterIt) {
    const std::string path = SettingsPath();
    EXPECT_EQ(path, ProgramPath() + ".ini");
    // Ties the test to the name of its own executable; renaming the test program means changing
    // this text.
    EXPECT_EQ(fs::path(path).filename(), "settings_file_test.ini");

    fs::remove(path);  // left over from an interrupted run
    ViewerState state;
    state.Params.Decay = 77;
    Settings(state, "save");
    // A second state, so 77 can only arrive through the file beside the program.
    ViewerState loaded;
    Settings(loaded, "get");
    EXPECT_EQ(loaded.Params.Decay, 77);
    fs::remove(path);
}

}  // namespace
