// Running the main viewer from a test: a fresh state and settings file in a folder of its
// own, the script run from the viewer's message loop, then the window closed.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "viewer/main_dialog.h"

class ViewerTest : public ::testing::Test {
  protected:
    // Runs the build with the given INI contents (none when empty).
    void Run(const std::string& ini, const std::function<void(ViewerState&)>& script,
             const ViewerBuild& build = kMainBuild);
    std::string IniPath() const { return folder_.File("viewer.ini"); }

  private:
    TempFolder folder_;
    // The default picture is missing here, so the placeholder stands in for it.
    CurrentDirectory here_{folder_.Path()};
};

// Makes the window the active one, as a click on it would; keys go to active windows only.
void Activate(WindowHandle window);
