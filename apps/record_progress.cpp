// The progress bar's text and its updates on standard error.
#include "apps/record_progress.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kBarWidth = 24;
constexpr double kRedrawSeconds = 0.1;

}  // namespace

std::string ProgressText(int done, int total, double elapsedSeconds) {
    const int filled =
        total > 0 ? static_cast<int>(static_cast<long long>(done) * kBarWidth / total) : kBarWidth;
    std::string bar(static_cast<std::size_t>(std::clamp(filled, 0, kBarWidth)), '#');
    bar.resize(kBarWidth, '.');
    const double fps = elapsedSeconds > 0 ? done / elapsedSeconds : 0;
    char text[160];
    if (fps > 0) {
        std::snprintf(text, sizeof text, "[%s] %5d/%d frames %6.1f fps %6.1f s left", bar.c_str(),
                      done, total, fps, (total - done) / fps);
    } else {
        std::snprintf(text, sizeof text, "[%s] %5d/%d frames", bar.c_str(), done, total);
    }
    return text;
}

ProgressReport::ProgressReport(int total, bool toTerminal)
    : total_(total), toTerminal_(toTerminal) {}

void ProgressReport::Frame(int done, double elapsedSeconds) {
    if (!toTerminal_) return;
    if (done < total_ && shownAt_ >= 0 && elapsedSeconds - shownAt_ < kRedrawSeconds) return;
    shownAt_ = elapsedSeconds;
    // Back to the line's start and cleared to its end, so a shorter text leaves nothing behind.
    std::fprintf(stderr, "\r%s\033[K", ProgressText(done, total_, elapsedSeconds).c_str());
    std::fflush(stderr);
    barShown_ = true;
}

void ProgressReport::Done(const std::string& line) {
    if (barShown_) std::fputs("\n", stderr);
    std::fprintf(stderr, "%s\n", line.c_str());
}
