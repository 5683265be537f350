// Running another program from a test, with its output and exit code; a program that does not
// end in time is killed and counts as failed.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

struct ChildResult {
    int exitCode = -1;  // -1 when it was killed or could not start
    std::string out;
    std::string err;
};

struct ChildOptions {
    std::string folder;                         // the current directory; empty keeps the test's
    std::map<std::string, std::string> setEnv;  // added to, or replacing, the test's environment
    std::vector<std::string> unsetEnv;
    int timeoutMilliseconds = 60000;
};

// Options of a shell with no display: no X, no Wayland, no Qt platform chosen; started in
// folder.
ChildOptions NoDisplay(const std::string& folder);

// program is a path; arguments follow the program's name.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options = {});

// True once the process has a file open in the folder, other than the ones named in except:
// a recording has begun writing its clip, though the clip has no name yet.
bool WritesInto(pid_t pid, const std::string& folder, const std::vector<std::string>& except);
