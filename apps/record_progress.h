// What a recording tells on standard error: a bar updated in place on a terminal, the last
// line only elsewhere.
#pragma once

#include <string>

// "[#######.............]  120/250 frames   87 fps  1.5 s left"; what counts the done ones.
std::string ProgressText(int done, int total, const std::string& what, double elapsedSeconds);

class ProgressReport {
  public:
    ProgressReport(int total, bool toTerminal);
    // A pass over the frames begins (a GIF samples their colours first), named by what it
    // counts; its speed and time left are its own.
    void StartPass(const std::string& what, double elapsedSeconds);
    // After each frame; redraws the bar at most ten times a second.
    void Frame(int done, double elapsedSeconds);
    // Ends the bar's line and prints the closing one.
    void Done(const std::string& line);

  private:
    int total_;
    bool toTerminal_;
    std::string what_ = "frames";
    double passStart_ = 0;
    double shownAt_ = -1;
    bool barShown_ = false;
};
