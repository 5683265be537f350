// The progress bar's text and its updates on standard error.
#include "apps/record_progress.h"

#include <algorithm>
#include <cstdio>

namespace {

// Keeps one line of progress on standard error, redrawn in place and only for a terminal; the
// closing line is printed either way. StartPass must come before a pass's frames, as it sets the
// label and the time the rate is counted from.
constexpr int kBarWidth = 24;
constexpr double kRedrawSeconds = 0.1;

}  // namespace

std::string ProgressText(int done, int total, const std::string& what, double elapsedSeconds) {
    // Multiplied as long long so a large count can't overflow: 50 of 200 gives 50 * 24 / 200 = 6
    // marks.
    const int filled =
        total > 0 ? static_cast<int>(static_cast<long long>(done) * kBarWidth / total) : kBarWidth;
    std::string bar(static_cast<std::size_t>(std::clamp(filled, 0, kBarWidth)), '#');
    bar.resize(kBarWidth, '.');
    const double fps = elapsedSeconds > 0 ? done / elapsedSeconds : 0;
    char text[160];
    if (fps > 0) {
        std::snprintf(text, sizeof text, "[%s] %5d/%d %s %6.1f fps %6.1f s left", bar.c_str(), done,
                      total, what.c_str(), fps, (total - done) / fps);
    } else {
        std::snprintf(text, sizeof text, "[%s] %5d/%d %s", bar.c_str(), done, total, what.c_str());
    }
    return text;
}

ProgressReport::ProgressReport(int total, bool toTerminal)
    : total_(total), toTerminal_(toTerminal) {}

void ProgressReport::StartPass(const std::string& what, double elapsedSeconds) {
    what_ = what;
    passStart_ = elapsedSeconds;
    // Negative means nothing shown yet, so the pass's first frame is drawn at once.
    shownAt_ = -1;
}

void ProgressReport::Frame(int done, double elapsedSeconds) {
    if (!toTerminal_) return;
    // The last frame skips the wait, so a full pass ends on a full bar.
    if (done < total_ && shownAt_ >= 0 && elapsedSeconds - shownAt_ < kRedrawSeconds) return;
    shownAt_ = elapsedSeconds;
    // Back to the line's start and cleared to its end, so a shorter text leaves nothing behind.
    const std::string text = ProgressText(done, total_, what_, elapsedSeconds - passStart_);
    std::fprintf(stderr, "\r%s\033[K", text.c_str());
    std::fflush(stderr);
    barShown_ = true;
}

void ProgressReport::Done(const std::string& line) {
    if (barShown_) std::fputs("\n", stderr);
    std::fprintf(stderr, "%s\n", line.c_str());
}
