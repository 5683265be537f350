// The developer scripts, run in a copy of the tree with stand-ins for the tools they call, so
// they install and build nothing here.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// A stand-in for cmake: logs its calls, and for a build makes each named target a program in
// build/bin that does nothing.
constexpr const char* kCmakeStandIn = R"(#!/bin/bash
echo "$*" >> "$PLASH_CMAKE_LOG"
[ "$1" = --build ] || exit 0
folder=$2
targets=0
for word in "$@"; do
  if [ $targets = 1 ]; then
    mkdir -p "$folder/bin"
    printf '#!/bin/sh\n' > "$folder/bin/$word"
    chmod +x "$folder/bin/$word"
  fi
  [ "$word" = --target ] && targets=1
done
exit 0
)";

void WriteProgram(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    WriteWholeFile(path, text);
    fs::permissions(path, fs::perms::owner_all);
}

// The programs the README tells the reader to start from build/bin ("./plashwell-lite").
std::set<std::string> ProgramsTheReadmeStarts() {
    const std::string readme = ReadWholeFile(PLASH_SOURCE_DIR "/README.md");
    const std::regex started(R"(^ {4}\./([A-Za-z0-9_-]+))", std::regex::multiline);
    std::set<std::string> programs;
    for (auto it = std::sregex_iterator(readme.begin(), readme.end(), started);
         it != std::sregex_iterator(); ++it)
        programs.insert((*it)[1].str());
    return programs;
}

TEST(RunPlashwell, BuildsEveryProgramTheReadmeStarts) {
    const std::set<std::string> programs = ProgramsTheReadmeStarts();
    ASSERT_TRUE(programs.contains("plashwell")) << "the README names no program to start";
    const TempFolder tree;
    fs::create_directories(tree.File("scripts"));
    fs::copy_file(PLASH_SOURCE_DIR "/scripts/run-plashwell", tree.File("scripts/run-plashwell"));
    WriteProgram(tree.File("scripts/install-deps"), "#!/bin/sh\nexit 0\n");
    WriteProgram(tree.File("tools/cmake"), kCmakeStandIn);
    ChildOptions options;
    options.setEnv["PATH"] = tree.File("tools") + ":/usr/bin:/bin";
    options.setEnv["PLASH_CMAKE_LOG"] = tree.File("cmake.log");
    const ChildResult result = RunChild("/bin/bash", {tree.File("scripts/run-plashwell")}, options);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    for (const std::string& program : programs)
        EXPECT_TRUE(fs::exists(tree.File("build/bin/" + program)))
            << program << " was not built; cmake was called as:\n"
            << ReadWholeFile(tree.File("cmake.log"));
}

}  // namespace
