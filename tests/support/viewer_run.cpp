// Driving the main viewer from tests.
#include "tests/support/viewer_run.h"

#include <QTimer>
#include <filesystem>

#include "platform/picture_files.h"
#include "platform/picture_loading.h"
#include "platform/qt/qt_window.h"
#include "viewer/image_loading.h"

// Runs the viewer inside a temporary folder and reads its timer and field afterwards. The folder
// is a member declared before the directory switch, so it exists when the switch happens and is
// left again before it is removed. Run writes the settings, resets the shared state, then lets
// RunProgram start the viewer.
ViewerRun::ViewerRun() : here_(folder_.Path()) {}

void ViewerRun::Run(const std::string& ini, const std::function<void(ViewerState&)>& script,
                    const ViewerBuild& build) {
    Run(
        ini, [](ViewerState&) {}, script, build);
}

void ViewerRun::Run(const std::string& ini, const std::function<void(ViewerState&)>& prepare,
                    const std::function<void(ViewerState&)>& script, const ViewerBuild& build) {
    if (!ini.empty()) WriteWholeFile(IniPath(), ini);
    Viewer() = ViewerState{};
    Viewer().IniPath = IniPath();
    prepare(Viewer());
    RunProgram([&build] { return MainEntry(build); }, [] { return Viewer().MainDialog; },
               [script] {
                   EXPECT_TRUE(AwaitPicture());
                   script(Viewer());
               });
}

bool AwaitPicture() {
    return WaitUntil([] { return !PictureFileRequested(); });
}

void LoadBgImageAndWait(ViewerState& state) {
    if (!LoadBgImage(state)) return;
    ASSERT_TRUE(WaitUntil(PictureFileArrived));
    EXPECT_TRUE(TakeBgImage(state));
}

int TimerPeriod(const ViewerState& state) {
    return TimerPeriod(state, state.build->timerId);
}

int TimerPeriod(const ViewerState& state, int id) {
    const auto& timers = state.MainDialog->timers;
    const auto found = timers.find(static_cast<WParam>(id));
    return found != timers.end() ? found->second->interval() : -1;
}

std::int32_t HeightAt(const ViewerState& state, int x, int y) {
    const RippleField& field = state.Field;
    // Cells lie row by row from CurOff: with DisplayW 100, cell (3, 2) is 203 past it.
    return field
        .Heights[static_cast<std::size_t>(field.CurOff + std::ptrdiff_t{y} * field.DisplayW + x)];
}

int StirredCells(const ViewerState& state) {
    int cells = 0;
    for (int y = 0; y < state.Field.DisplayH; ++y) {
        for (int x = 0; x < state.Field.DisplayW; ++x) cells += HeightAt(state, x, y) != 0;
    }
    return cells;
}

bool WritePicture(const std::string& path, int w, int h) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    BitmapHandle bitmap = NewBitmap(w, h);
    AttachSurface(bitmap);
    // Colours are 0x00BBGGRR here, so these are red and green, and the box below is blue.
    SetColors(0x000000FF, 0x0000FF00);
    ClearSurface(kColorDefault, 5);
    DrawBox(w / 4, h / 4, w / 2, h / 2, 0, 0x00FF0000, 0x00FF0000, 0);
    const bool written = SavePictureFile(bitmap, path);
    DeleteBitmap(bitmap);
    return written;
}
