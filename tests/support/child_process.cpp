// Child programs through posix_spawn, their output collected in files so that neither pipe
// can fill up and stall them.
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/support/temp_folder.h"

// Builds the argument and environment arrays, spawns the program, polls until it ends or its time
// is up, then reads both output files into the result. The string vectors own the text that the
// pointer arrays borrow, so both stay in RunChild across the spawn. The temporary folder lasts for
// the whole call, so the files are still there to be read once the child has been reaped.
extern char** environ;

namespace {

std::vector<std::string> Environment(const ChildOptions& options) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        // A name in setEnv is dropped here and appended below, so the child gets one entry for it:
        // PATH=/bin inherited and PATH=/x set leaves only PATH=/x. unsetEnv filters only inherited
        // entries, so a name in both ends up set.
        const bool dropped = options.setEnv.contains(name) ||
                             std::find(options.unsetEnv.begin(), options.unsetEnv.end(), name) !=
                                 options.unsetEnv.end();
        if (!dropped) entries.push_back(entry);
    }
    for (const auto& [name, value] : options.setEnv) entries.push_back(name + "=" + value);
    return entries;
}

// The pointers lead into the strings' own buffers, so texts must be neither changed nor destroyed
// while they are in use. The closing null marks the end of the array for posix_spawn.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options) {
    TempFolder outputs;
    const std::string outFile = outputs.File("out");
    const std::string errFile = outputs.File("err");
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env = Environment(options);
    std::vector<char*> argvPointers = Pointers(argv);
    std::vector<char*> envPointers = Pointers(env);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A child that reads its input gets end of file at once instead of waiting on the test's.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT, 0600);
    if (!options.folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.folder.c_str());
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argvPointers.data(),
                                    envPointers.data());
    posix_spawn_file_actions_destroy(&actions);
    ChildResult result;
    if (spawned != 0) return result;

    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMilliseconds);
    int status = 0;
    // waitpid gives 0 only while the child still runs.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            // Overwrites the killed child's status, so that exitCode keeps its -1; output written
            // before the kill is still read.
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (status != -1 && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    result.out = ReadWholeFile(outFile);
    result.err = ReadWholeFile(errFile);
    return result;
}

bool WritesInto(pid_t pid, const std::string& folder, const std::vector<std::string>& except) {
    namespace fs = std::filesystem;
    std::error_code error;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code unreadable;
        const std::string target = fs::read_symlink(fd.path(), unreadable).string();
        if (unreadable || !target.starts_with(folder + "/")) continue;
        if (std::find(except.begin(), except.end(), target) == except.end()) return true;
    }
    return false;
}

ChildOptions NoDisplay(const std::string& folder) {
    ChildOptions options;
    options.folder = folder;
    options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"};
    return options;
}
