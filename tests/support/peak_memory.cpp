// Peak memory in a forked child: getrusage's maximum resident size, before and after the work.
#include "tests/support/peak_memory.h"

#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

std::int64_t PeakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return std::int64_t{usage.ru_maxrss} * 1024;
}

}  // namespace

ChildRun RunInChild(const std::function<std::int64_t()>& work, int timeoutMilliseconds) {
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
    // A child that hangs is killed, rather than holding up the whole run.
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    const auto left = [&end] {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        return static_cast<int>(std::max<std::int64_t>(rest.count(), 0));
    };
    std::array<std::int64_t, 2> report{};
    auto* bytes = reinterpret_cast<char*>(report.data());
    std::size_t got = 0;
    bool timedOut = false;
    while (got < sizeof report) {
        pollfd readable{fds[0], POLLIN, 0};
        const int ready = poll(&readable, 1, left());
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready == 0) {
            timedOut = true;
            break;
        }
        const ssize_t n = read(fds[0], bytes + got, sizeof report - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the child ended without its whole report
        got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    int status = 0;
    while (!timedOut && waitpid(child, &status, WNOHANG) == 0) {
        timedOut = left() == 0;
        if (!timedOut) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (timedOut) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        run.problem = "the child process running the work did not end within " +
                      std::to_string(timeoutMilliseconds) + " ms and was killed";
        // Also for callers that do not print the problem.
        std::fprintf(stderr, "%s\n", run.problem.c_str());
        return run;
    }
    run.finished = got == sizeof report && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!run.finished) run.problem = "the child process running the work ended without its report";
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
