// Running a viewer build from a test in a fresh folder of its own, with a settings file there.
#pragma once

#include <functional>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "viewer/viewer_state.h"

class ViewerRun {
  public:
    // plashwell, or the build given; the fresh folder is the current directory meanwhile.
    explicit ViewerRun(const ViewerBuild& build = kMainBuild);
    // Starts the program with these settings (none when empty), runs the script from its
    // message loop, then closes it.
    void Run(const std::string& ini, const std::function<void(ViewerState&)>& script);
    const TempFolder& Folder() const { return folder_; }
    std::string IniPath() const { return folder_.File("viewer.ini"); }

  private:
    const ViewerBuild& build_;
    TempFolder folder_;
    CurrentDirectory here_;
};

// No timer tick comes while a script runs, so the field holds only what the script did.
inline constexpr const char* kNoTicks = "[All]\nInterval= 600000\n";

// The current generation of the field, row by row.
std::int32_t HeightAt(const ViewerState& state, int x, int y);
// Cells of the current generation that are not 0.
int StirredCells(const ViewerState& state);

// A colourful picture of the given size written to the path, its folders made first; false
// when it could not be written.
bool WritePicture(const std::string& path, int w, int h);
