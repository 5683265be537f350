// Running the main viewer from a test: a fresh state and settings file in a folder of its
// own, the script run from the viewer's message loop, then the window closed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "viewer/main_dialog.h"

class ViewerRun {
  public:
    ViewerRun();
    // Starts the build with these settings (none when empty), runs the script from its message
    // loop once the start picture is shown, then closes it.
    void Run(const std::string& ini, const std::function<void(ViewerState&)>& script,
             const ViewerBuild& build = kMainBuild);
    // The same, with the fresh state prepared before the viewer starts (what the command line
    // would have set).
    void Run(const std::string& ini, const std::function<void(ViewerState&)>& prepare,
             const std::function<void(ViewerState&)>& script, const ViewerBuild& build);
    const TempFolder& Folder() const { return folder_; }
    std::string IniPath() const { return folder_.File("viewer.ini"); }

  private:
    TempFolder folder_;
    // The default picture is missing here, so the placeholder stands in for it.
    CurrentDirectory here_;
};

// Dispatches messages until the picture asked for last has come and is laid out; false when
// it did not come in time. Loads decode while the water goes on, so a test waits for them.
bool AwaitPicture();
// LoadBgImage for a state without a window, which gets no message: waits for the picture and
// takes it.
void LoadBgImageAndWait(ViewerState& state);

// A test whose cases run the viewer.
class ViewerTest : public ::testing::Test {
  protected:
    void Run(const std::string& ini, const std::function<void(ViewerState&)>& script,
             const ViewerBuild& build = kMainBuild) {
        viewer_.Run(ini, script, build);
    }
    void Run(const std::string& ini, const std::function<void(ViewerState&)>& prepare,
             const std::function<void(ViewerState&)>& script) {
        viewer_.Run(ini, prepare, script, kMainBuild);
    }
    std::string IniPath() const { return viewer_.IniPath(); }
    const TempFolder& Folder() const { return viewer_.Folder(); }

  private:
    ViewerRun viewer_;
};

// No timer tick comes while a script runs, so the field holds only what the script did.
inline constexpr const char* kNoTicks = "[All]\nInterval= 600000\n";

// The period of the viewer's running frame timer in milliseconds; -1 when it is not running.
int TimerPeriod(const ViewerState& state);
// The same for another timer of the main dialog.
int TimerPeriod(const ViewerState& state, int id);

// The current generation of the field, row by row.
std::int32_t HeightAt(const ViewerState& state, int x, int y);
// Cells of the current generation that are not 0.
int StirredCells(const ViewerState& state);

// A colourful picture of the given size written to the path, its folders made first; false
// when it could not be written.
bool WritePicture(const std::string& path, int w, int h);
