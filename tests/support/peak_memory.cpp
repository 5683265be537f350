// Peak memory in a forked child: getrusage's maximum resident size, before and after the work.
#include "tests/support/peak_memory.h"

#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

namespace {

std::int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::int64_t{usage.ru_maxrss} * 1024;
}

}  // namespace

ChildRun RunInChild(const std::function<std::int64_t()>& work) {
    ChildRun run;
    int fds[2];
    if (pipe(fds) != 0) return run;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    if (child == 0) {
        close(fds[0]);
        // Free memory the parent kept would be used again without growing the figure; and
        // the peak starts from the child's present size, not from the parent's peak.
        malloc_trim(0);
        if (FILE* refs = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", refs);
            std::fclose(refs);
        }
        const std::int64_t before = PeakResidentBytes();
        const std::array<std::int64_t, 2> report{work(), PeakResidentBytes() - before};
        const ssize_t written = write(fds[1], report.data(), sizeof report);
        _exit(written == static_cast<ssize_t>(sizeof report) ? 0 : 1);
    }
    close(fds[1]);
    std::array<std::int64_t, 2> report{};
    const ssize_t got = read(fds[0], report.data(), sizeof report);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.finished =
        got == static_cast<ssize_t>(sizeof report) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.result = report[0];
    run.peakGrowth = report[1];
    return run;
}

bool MemoryFiguresAreReal() {
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}
