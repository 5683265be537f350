// Choosing pictures: Next through real folders, the open-file dialog answered through its own
// widgets, and the display's picture on the clipboard.
#include "viewer/image_choosing.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <algorithm>
#include <array>
#include <filesystem>

#include "platform/file_dialog.h"
#include "system/files.h"
#include "tests/support/viewer_run.h"
#include "viewer/display_geometry.h"
#include "viewer/display_mouse.h"
#include "viewer/image_loading.h"
#include "viewer/main_dialog.h"

namespace {

namespace fs = std::filesystem;

// Runs three picture-choosing actions and reads the outcome from the viewer state, the status bar
// and the clipboard. The Next walks mostly work on a bare ViewerState with its own status bar:
// each call starts from FileName and leaves the new name there, so a chain of calls walks the
// folder. The dialog, command and clipboard tests run a whole viewer instead, with a responder
// standing in for the user. That responder has to be set before the dialog opens, since it both
// records what the dialog showed and gives the answer.
const std::string kEte = "\xc3\xa9t\xc3\xa9";  // "été"

// A viewer state with a real status bar, for the routines that need no main window.
class NextTest : public ::testing::Test {
  protected:
    // Sets up what ViewNext works with here: a build, a status bar to write the name into and an
    // images folder to fall back on. The folder starts empty, so a test that needs pictures there
    // adds them itself.
    NextTest() {
        state_.build = &kMainBuild;
        dialog_ = CreateDialogWindow("next", 0, 0, 0, 400, 200, nullptr);
        state_.StatusBar = AddControl(dialog_, ControlKind::StatusBar, 502, "", 0, 0, 0, 0, 0);
        // Four edges make four parts, numbered 0 to 3. Status() reads part 3, so a shorter list
        // would leave it nothing to read. The last edge lies far beyond the 400-wide dialog.
        const std::array<int, 4> edges{124, 249, 339, 99999};
        SetStatusParts(state_.StatusBar, edges);
        // The trailing slash matters: tests append bare names to this folder, and the empty-folder
        // test expects FileName to equal it, slash included.
        state_.ImagesFolder = folder_.File("images/");
        fs::create_directory(state_.ImagesFolder);
    }
    // The bitmap is there for tests that call LoadBgImage. Messages are processed after the window
    // is destroyed, so that nothing it left queued reaches the next test.
    ~NextTest() override {
        DeleteBitmap(state_.ImageBitmap);
        DestroyWindow(dialog_);
        ProcessPendingMessages();
    }
    // Writes a single byte, which is no decodable picture. That is enough for stepping, where only
    // names count, and missing parent folders are made on the way.
    void Touch(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        WriteWholeFile(path, "x");
    }
    std::string Status() const { return GetStatusText(state_.StatusBar, 3); }

    TempFolder folder_;
    ViewerState state_;
    WindowHandle dialog_ = nullptr;
};

struct WalkCase {
    const char* name;
    std::vector<std::string> files;  // in a folder "Pics"
    std::string start;
    // Each name is both the expected result of one call and the starting point of the next.
    std::vector<std::string> steps;  // the names Next goes to, one after the other
    // Joins the folder to the start name and to the expected names. The files themselves are made
    // with "/", so the backslash case shows that the folder is found and its spelling kept.
    const char* separator = "/";
};

class NextWalk : public NextTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(NextWalk, StepsThroughTheFolderAsItIsSpelled) {
    const WalkCase& c = GetParam();
    const std::string folder = folder_.File("Pics");
    for (const std::string& file : c.files) Touch(folder + "/" + file);
    // A folder with a picture's name and a hidden file are added to every case. No case lists them
    // among its steps, so stopping at either one fails the test.
    fs::create_directory(folder + "/sub folder.jpg");
    Touch(folder + "/.hidden.jpg");
    state_.FileName = folder + c.separator + c.start;
    for (const std::string& step : c.steps) {
        // FileName is not set again between steps, so a wrong step also throws off those after it.
        ViewNext(state_);
        EXPECT_EQ(state_.FileName, folder + c.separator + step);
        EXPECT_EQ(Status(), "  " + step);
    }
}

// Natural order takes img1, img2, img10 and back to img1, where plain text order would put img10
// before img2. With case twins, a search that ignored case could find A.jpg when standing on
// a.jpg, step to a.jpg again and never reach b.jpg. An exact name therefore wins, and another case
// counts only without one. A current file that is gone starts the walk at the first name.
INSTANTIATE_TEST_SUITE_P(
    Folders, NextWalk,
    ::testing::Values(
        WalkCase{"every_file_and_round",
                 {"a.jpg", "b.txt", "c.png"},
                 "a.jpg",
                 {"b.txt", "c.png", "a.jpg"}},
        WalkCase{"natural_order",
                 {"img10.jpg", "img2.jpg", "img1.jpg"},
                 "img1.jpg",
                 {"img2.jpg", "img10.jpg", "img1.jpg"}},
        WalkCase{"case_twins_each_keep_their_place",
                 {"A.jpg", "a.jpg", "b.jpg"},
                 "A.jpg",
                 {"a.jpg", "b.jpg", "A.jpg", "a.jpg"}},
        WalkCase{"mixed_case_kept",
                 {"Sunset.JPG", "Tree.jpg"},
                 "Sunset.JPG",
                 {"Tree.jpg", "Sunset.JPG"}},
        WalkCase{"other_case_found_without_an_exact_name",
                 {"Sunset.JPG", "Tree.jpg"},
                 "sunset.jpg",
                 {"Tree.jpg"}},
        WalkCase{"only_the_current_file", {"one.jpg"}, "one.jpg", {"one.jpg", "one.jpg"}},
        WalkCase{"current_file_gone", {"a.jpg", "b.jpg"}, "gone.jpg", {"a.jpg", "b.jpg"}},
        WalkCase{"colon_and_any_script",
                 {"12:30.jpg", kEte + " \xe6\xb0\xb4.png"},
                 "12:30.jpg",
                 {kEte + " \xe6\xb0\xb4.png", "12:30.jpg"}},
        WalkCase{"backslash_folder", {"a.jpg", "b.jpg"}, "a.jpg", {"b.jpg", "a.jpg"}, "\\"}),
    [](const ::testing::TestParamInfo<WalkCase>& c) { return std::string(c.param.name); });

// Previous is Next backwards; First and Last go to the ends of the folder's order. Without the
// current file in the folder, a step backwards starts at the end, as Next starts at the front.
struct StepCase {
    const char* name;
    FolderStep step;
    std::string start;
    std::vector<std::string> reached;  // the names the step goes to, one after the other
};

class FolderSteps : public NextTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(FolderSteps, GoWhereTheFoldersOrderSays) {
    const StepCase& c = GetParam();
    const std::string folder = folder_.File("Pics");
    for (const char* file : {"img10.jpg", "img2.jpg", "img1.jpg", "notes.txt"})
        Touch(folder + "/" + file);
    fs::create_directory(folder + "/sub folder.jpg");
    state_.FileName = folder + "/" + c.start;
    for (const std::string& name : c.reached) {
        ViewInFolder(state_, c.step);
        EXPECT_EQ(state_.FileName, folder + "/" + name);
        EXPECT_EQ(Status(), "  " + name);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FolderSteps,
    ::testing::Values(
        StepCase{"PreviousWalksBackAndRound",
                 FolderStep::Previous,
                 "notes.txt",
                 {"img10.jpg", "img2.jpg", "img1.jpg", "notes.txt"}},
        StepCase{"PreviousWithoutTheCurrentFileStartsAtTheEnd",
                 FolderStep::Previous,
                 "gone.jpg",
                 {"notes.txt", "img10.jpg"}},
        StepCase{
            "PreviousFindsTheNameInAnotherCase", FolderStep::Previous, "IMG2.JPG", {"img1.jpg"}},
        StepCase{"FirstStaysFirst", FolderStep::First, "img10.jpg", {"img1.jpg", "img1.jpg"}},
        StepCase{"FirstWithoutTheCurrentFile", FolderStep::First, "gone.jpg", {"img1.jpg"}},
        StepCase{"LastStaysLast", FolderStep::Last, "img1.jpg", {"notes.txt", "notes.txt"}},
        StepCase{"LastWithoutTheCurrentFile", FolderStep::Last, "gone.jpg", {"notes.txt"}}),
    [](const ::testing::TestParamInfo<StepCase>& c) { return std::string(c.param.name); });

TEST_F(NextTest, EveryStepInAnEmptyFolderLeavesTheFolderAlone) {
    const std::string folder = folder_.File("Empty/");
    fs::create_directories(folder);
    for (const FolderStep step :
         {FolderStep::Next, FolderStep::Previous, FolderStep::First, FolderStep::Last}) {
        state_.FileName = folder + "gone.jpg";
        ViewInFolder(state_, step);
        EXPECT_EQ(state_.FileName, folder);
        EXPECT_EQ(Status(), "  ");
    }
}

// The starts are an absolute path in a missing folder, a bare name, an empty name and a relative
// path. All give a.jpg although b.jpg was written first, so the fallback goes by sorted order and
// not by order of creation.
TEST_F(NextTest, MissingFolderFallsBackToTheImagesFolder) {
    Touch(state_.ImagesFolder + "b.jpg");
    Touch(state_.ImagesFolder + "a.jpg");
    for (const std::string& start : {folder_.File("nowhere/x.jpg"), std::string("plain.jpg"),
                                     std::string(), std::string("relative/x.jpg")}) {
        state_.FileName = start;
        ViewNext(state_);
        EXPECT_EQ(state_.FileName, state_.ImagesFolder + "a.jpg") << start;
        EXPECT_EQ(Status(), "  a.jpg");
    }
    // The images folder beside the program when none is named.
    state_.ImagesFolder.clear();
    state_.FileName = folder_.File("nowhere/x.jpg");
    ViewNext(state_);
    // Just the folder is compared, because the file chosen depends on the pictures that lie beside
    // the program.
    EXPECT_EQ(fs::path(state_.FileName).parent_path(), fs::path(ProgramFolder()) / "images");
}

// The ending is matched in either case and must be the last one: C.BMP counts, while b.jpg and
// d.bmp.png are passed over. The walk is therefore a.bmp, C.BMP and back to a.bmp.
TEST_F(NextTest, CompactBuildStepsThroughBitmapsOnly) {
    state_.build = &kLiteBuild;
    for (const char* name : {"a.bmp", "b.jpg", "C.BMP", "d.bmp.png"}) Touch(folder_.File(name));
    state_.FileName = folder_.File("a.bmp");
    ViewNext(state_);
    EXPECT_EQ(state_.FileName, folder_.File("C.BMP"));
    ViewNext(state_);
    EXPECT_EQ(state_.FileName, folder_.File("a.bmp"));
}

// With nothing to step to, FileName becomes the images folder itself. Its name part is empty, so
// the status shows just the two leading spaces, and loading a folder gives the 500 x 220
// placeholder.
TEST_F(NextTest, EmptyImagesFolderGivesThePlaceholder) {
    state_.FileName = folder_.File("nowhere/x.jpg");
    ViewNext(state_);
    EXPECT_EQ(state_.FileName, state_.ImagesFolder);
    EXPECT_EQ(Status(), "  ");
    LoadBgImage(state_);
    EXPECT_EQ(state_.ImageW, 500);
    EXPECT_EQ(state_.ImageH, 220);
}

// Paths of up to 4095 bytes, whatever the script, stay whole.
TEST_F(NextTest, LongNamesStayWhole) {
    // kEte is 5 bytes long, so the loop stops at 245 bytes, and "1.jpg" brings the name to 250.
    // That stays within the 255 bytes common file systems allow for one name.
    std::string stem;
    while (stem.size() + kEte.size() + 5 <= 250) stem += kEte;
    const std::string first = stem + "1.jpg";
    const std::string second = stem + "2.jpg";
    // Folders of at most 200 bytes each up to the longest path there is, whatever the length
    // of the temporary folder they start in.
    std::string folder = folder_.Path();
    // Leaves room for a slash and the file name, so the finished path is exactly kMaxPathBytes
    // long.
    const std::size_t wanted = kMaxPathBytes - 1 - first.size();
    while (folder.size() < wanted) {
        const std::size_t left = wanted - folder.size();
        // One byte of what is left goes to the slash. With 202 left, a part of 200 would leave a
        // single byte, enough for a slash but not for a name. The part drops to 199, and the last
        // folder gets a slash and one letter.
        std::size_t part = std::min<std::size_t>(200, left - 1);
        if (left - 1 - part == 1) --part;  // the next folder's name needs a byte of its own
        folder += '/';
        folder.append(part, 'd');
    }
    Touch(folder + "/" + first);
    Touch(folder + "/" + second);
    state_.FileName = folder + "/" + first;
    // Makes sure the path really is long before the step is judged.
    ASSERT_GT(state_.FileName.size(), 4000u);
    ViewNext(state_);
    EXPECT_EQ(state_.FileName, folder + "/" + second);
    EXPECT_EQ(Status(), "  " + second);
}

// The dialog as the test saw it, and how often it was asked.
struct Asked {
    std::vector<OpenFileDialogView> views;
};

class SelectAndLoadTest : public ::testing::Test {
  protected:
    // The responder holds a pointer to this fixture, so it is removed while the members it writes
    // to still exist.
    ~SelectAndLoadTest() override { SetOpenFileResponder(nullptr); }
    // Answers with the given answers in turn, then cancels.
    void Answer(std::vector<OpenFileAnswer> answers) {
        // The answers are captured by copy because the parameter is gone by the time a dialog
        // opens.
        SetOpenFileResponder([this, answers](const OpenFileDialogView& view) {
            asked_.views.push_back(view);
            // The view is stored first, so n is the number of this asking, counted from 0. With
            // one answer given, the first asking gets it and the second is cancelled. Without that
            // cancel, a refused name would be offered again without end.
            const std::size_t n = asked_.views.size() - 1;
            return n < answers.size() ? answers[n] : OpenFileAnswer{true, {}};
        });
    }
    ViewerRun viewer_;
    Asked asked_;
};

TEST_F(SelectAndLoadTest, ChosenPictureLoadsFromADialogAtItsPlace) {
    const std::string pics = viewer_.Folder().File("Pics");
    const std::string chosen = "12:30 " + kEte + ".png";
    ASSERT_TRUE(WritePicture(pics + "/PHOTO.JPG", 64, 48));
    ASSERT_TRUE(WritePicture(pics + "/" + chosen, 80, 60));
    for (const char* other : {"x.bmp", "y.Png", "z.gif", "notes.txt", "gif"}) {
        WriteWholeFile(pics + "/" + other, "x");
    }
    fs::create_directory(pics + "/sub");
    const std::string here = fs::current_path().string();
    fs::create_directory(viewer_.Folder().File("elsewhere"));
    Answer({OpenFileAnswer{false, chosen}});
    viewer_.Run("[All]\nFileName=" + pics + "/PHOTO.JPG\n", [&](ViewerState& s) {
        EXPECT_EQ(s.ImageW, 64);
        fs::current_path(viewer_.Folder().File("elsewhere"));
        EXPECT_TRUE(SelectAndLoad(s));
        ASSERT_EQ(asked_.views.size(), 1u);
        const OpenFileDialogView& view = asked_.views.front();
        EXPECT_EQ(view.title, "Open");
        const Rect main = GetWindowRect(s.MainDialog);
        EXPECT_EQ(view.outer.left, main.left + 100);
        EXPECT_EQ(view.outer.top, main.top + 100);
        EXPECT_TRUE(view.modalToOwner);
        EXPECT_TRUE(view.ownedByOwner);
        EXPECT_TRUE(view.existingFilesOnly);
        EXPECT_EQ(view.folder, pics);
        EXPECT_EQ(view.nameBox, "PHOTO.JPG");
        EXPECT_EQ(view.filters,
                  std::vector<std::string>{"Image Files (*.bmp, *.jpg, *.png, *.gif)"});
        std::vector<std::string> listed = view.listed;
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, (std::vector<std::string>{chosen, "PHOTO.JPG", "sub", "x.bmp", "y.Png",
                                                    "z.gif"}));
        EXPECT_FALSE(view.saving);
        // Every column as wide as its texts ("Windows BMP image", not "Win...age").
        EXPECT_TRUE(view.cutColumns.empty()) << view.cutColumns.front();

        EXPECT_EQ(s.FileName, pics + "/" + chosen);
        EXPECT_EQ(GetStatusText(s.StatusBar, 3), "  " + chosen);
        EXPECT_TRUE(AwaitPicture());
        EXPECT_EQ(s.ImageW, 80);
        EXPECT_EQ(s.ImageH, 60);
        EXPECT_EQ(fs::current_path(), viewer_.Folder().File("elsewhere"));
        fs::current_path(here);
    });
}

// The dialogs are the desktop's own chooser wherever a desktop can offer one; on the platforms
// without a desktop, Qt's own, which the tests above answer through its widgets.
struct PlatformCase {
    const char* name;
    const char* platform;
    bool asks;
};

class DesktopDialogs : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(DesktopDialogs, AreAskedForWhereADesktopCanOfferThem) {
    EXPECT_EQ(AsksForDesktopDialog(GetParam().platform), GetParam().asks);
}

INSTANTIATE_TEST_SUITE_P(Platforms, DesktopDialogs,
                         ::testing::Values(PlatformCase{"X11", "xcb", true},
                                           PlatformCase{"Wayland", "wayland", true},
                                           PlatformCase{"WaylandEgl", "wayland-egl", true},
                                           PlatformCase{"Offscreen", "offscreen", false},
                                           PlatformCase{"Minimal", "minimal", false}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(SelectAndLoadTest, CancelKeepsNameAndPictureAndTheCommandClearsTheRipples) {
    Answer({});
    viewer_.Run(kNoTicks, [&](ViewerState& s) {
        const std::string name = s.FileName;
        std::array<std::string, 4> texts;
        for (int i = 0; i < 4; ++i) texts[i] = GetStatusText(s.StatusBar, i);
        InjectMouse(s.DisplayControl, MouseAction::Press, 20, 20, MK_LBUTTON);
        // Without stirred cells here, the zero expected after the command would prove nothing.
        ASSERT_GT(StirredCells(s), 0);

        SendMessage(s.MainDialog, WM_COMMAND, 516, 0);  // New
        ASSERT_EQ(asked_.views.size(), 1u);
        // A missing picture offers the program's folder with its name typed in.
        EXPECT_EQ(asked_.views[0].folder, ProgramFolder());
        EXPECT_EQ(asked_.views[0].nameBox, "images/foot.jpg");
        EXPECT_EQ(s.FileName, name);
        // 500 is the width of the placeholder, so the cancelled dialog left the display's picture
        // as it was.
        EXPECT_EQ(s.ImageW, 500);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(GetStatusText(s.StatusBar, i), texts[i]) << i;
        EXPECT_EQ(StirredCells(s), 0);
    });
}

TEST_F(SelectAndLoadTest, NextCommandShowsTheFollowingPicture) {
    const std::string pics = viewer_.Folder().File("pics");
    ASSERT_TRUE(WritePicture(pics + "/img2.png", 120, 90));
    ASSERT_TRUE(WritePicture(pics + "/img10.png", 90, 120));
    viewer_.Run("[All]\nFileName=" + pics + "/img2.png\n", [&](ViewerState& s) {
        EXPECT_EQ(s.ImageW, 120);
        SendMessage(s.MainDialog, WM_COMMAND, 524, 0);  // Next
        // The name and the status text come at once, the picture once decoded.
        EXPECT_EQ(s.FileName, pics + "/img10.png");
        EXPECT_EQ(GetStatusText(s.StatusBar, 3), "  img10.png");
        EXPECT_EQ(s.ImageW, 120);
        EXPECT_TRUE(AwaitPicture());
        EXPECT_EQ(s.ImageW, 90);
        EXPECT_EQ(GetStatusText(s.StatusBar, 0), "File:  90 x 120");
        EXPECT_EQ(GetStatusText(s.StatusBar, 3), "  img10.png");
        EXPECT_LT(s.DisplayW, s.DisplayH);  // laid out anew
        SendMessage(s.MainDialog, WM_COMMAND, 524, 0);
        EXPECT_EQ(s.FileName, pics + "/img2.png");
    });
}

TEST_F(SelectAndLoadTest, MissingFileIsRefusedAndTheDialogStaysOpen) {
    // The only answer names a file that does not exist. A second view can come about only if the
    // dialog refused it and asked again.
    Answer({OpenFileAnswer{false, "missing.jpg"}});
    viewer_.Run(kNoTicks, [&](ViewerState& s) {
        const std::string name = s.FileName;
        SelectAndLoad(s);
        EXPECT_EQ(asked_.views.size(), 2u);  // asked again after the refusal, then cancelled
        EXPECT_EQ(s.FileName, name);
    });
}

TEST_F(SelectAndLoadTest, CopyPutsTheRipplingDisplayOnTheClipboard) {
    const std::string picture = viewer_.Folder().File("p.png");
    ASSERT_TRUE(WritePicture(picture, 300, 200));
    // The long interval leaves the animation to the AnimationTick calls below, so the ripples do
    // not move between the copy and the comparison.
    viewer_.Run("[All]\nInterval= 600000\nFileName=" + picture + "\n", [](ViewerState& s) {
        SetClientAreaSize(s.MainDialog, 460, 420);
        ProcessPendingMessages();
        // A stroke across the edges of the picture's box.
        InjectMouse(s.DisplayControl, MouseAction::Press, 100, 70, MK_LBUTTON);
        for (int i = 1; i <= 10; ++i) {
            // The last move ends at (240, 160), the point where the button is released.
            InjectMouse(s.DisplayControl, MouseAction::Move, 100 + 14 * i, 70 + 9 * i, MK_LBUTTON);
        }
        InjectMouse(s.DisplayControl, MouseAction::Release, 240, 160, MK_LBUTTON);
        for (int tick = 0; tick < 4; ++tick) AnimationTick(s);
        // If both snapshots were equal, a copy of the still background would pass as well.
        ASSERT_NE(s.OutSnapshot.words, s.BgSnapshot.words);  // ripples on the picture

        SendMessage(s.MainDialog, WM_COMMAND, 517, 0);  // Copy
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        ASSERT_NE(data, nullptr);
        ASSERT_TRUE(data->hasImage());
        const QImage copied = QGuiApplication::clipboard()->image();
        ASSERT_EQ(copied.width(), s.DisplayW);
        ASSERT_EQ(copied.height(), s.DisplayH);
        EXPECT_EQ(copied.width(), GetClientRect(s.DisplayControl).Width());
        EXPECT_FALSE(copied.hasAlphaChannel());
        const QImage rgb = copied.convertToFormat(QImage::Format_RGB32);
        // One flag gathers the result, so a wrong copy gives one failure and not one for each
        // pixel.
        bool same = true;
        for (int y = 0; y < rgb.height() && same; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(rgb.constScanLine(y));
            for (int x = 0; x < rgb.width(); ++x) {
                const std::uint32_t shown = s.OutSnapshot.Pixels()[y * s.DisplayW + x];
                // Colours are compared without the top byte, which the snapshot need not fill. In
                // the copy that byte must be 0xFF, as an opaque RGB32 image has it.
                same =
                    same && (row[x] & 0x00FFFFFF) == (shown & 0x00FFFFFF) && (row[x] >> 24) == 0xFF;
            }
        }
        EXPECT_TRUE(same);

        ShowWindow(s.MainDialog, ShowCommand::Minimize);  // a display of no size gives 1 x 1
        ProcessPendingMessages();
        CopyDisplayToClipboard(s);
        EXPECT_EQ(QGuiApplication::clipboard()->image().size(), QSize(1, 1));
    });
}

}  // namespace
