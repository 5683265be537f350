// The developer scripts, run in a copy of the tree with stand-ins for the tools they call, so
// they install and build nothing here.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>

#include "tests/support/child_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/text_lines.h"

namespace fs = std::filesystem;

namespace {

// A stand-in for cmake: logs its calls, and for a build makes each named target a program in
// build/bin that logs where it was started; the programs' target makes every program listed in
// $PLASH_PROGRAMS_LIST, as the real build does.
constexpr const char* kCmakeStandIn = R"(#!/bin/bash
echo "$*" >> "$PLASH_CMAKE_LOG"
[ "$1" = --build ] || exit 0
folder=$2
targets=0
for word in "$@"; do
  if [ $targets = 1 ]; then
    mkdir -p "$folder/bin"
    names=$word
    [ "$word" = plash_programs ] && names=$(cat "$PLASH_PROGRAMS_LIST")
    for name in $names; do
      printf '#!/bin/sh\necho "in $PWD: ${0##*/} $*" >> "$PLASH_CMAKE_LOG"\n' > "$folder/bin/$name"
      chmod +x "$folder/bin/$name"
    done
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

// The script builds every program the README starts and every helper program they start
// (the decoder, without which the first window shows the placeholder), through the target
// the install uses; then it starts plashwell with the options it was given.
TEST(RunPlashwell, BuildsEveryProgramAndHelperAndStartsTheViewer) {
    const std::set<std::string> programs = ProgramsTheReadmeStarts();
    ASSERT_TRUE(programs.contains("plashwell")) << "the README names no program to start";
    const std::set<std::string> built = LineSet(ReadWholeFile(PLASH_PROGRAMS_LIST));
    ASSERT_TRUE(built.contains("plash-decoder")) << ReadWholeFile(PLASH_PROGRAMS_LIST);
    const TempFolder tree;
    fs::create_directories(tree.File("scripts"));
    fs::copy_file(PLASH_SOURCE_DIR "/scripts/run-plashwell", tree.File("scripts/run-plashwell"));
    WriteProgram(tree.File("scripts/install-deps"), "#!/bin/sh\nexit 0\n");
    WriteProgram(tree.File("tools/cmake"), kCmakeStandIn);
    ChildOptions options;
    options.setEnv["PATH"] = tree.File("tools") + ":/usr/bin:/bin";
    options.setEnv["PLASH_CMAKE_LOG"] = tree.File("cmake.log");
    options.setEnv["PLASH_PROGRAMS_LIST"] = PLASH_PROGRAMS_LIST;
    const ChildResult result = RunChild(
        "/bin/bash", {tree.File("scripts/run-plashwell"), "-platform", "offscreen"}, options);
    EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string log = ReadWholeFile(tree.File("cmake.log"));
    std::set<std::string> wanted = programs;
    wanted.insert(built.begin(), built.end());
    for (const std::string& program : wanted)
        EXPECT_TRUE(fs::exists(tree.File("build/bin/" + program)))
            << program << " was not built; cmake was called as:\n"
            << log;
    // Started beside its pictures.
    EXPECT_NE(log.find("in " + tree.File("build/bin") + ": plashwell -platform offscreen\n"),
              std::string::npos)
        << log;
}

}  // namespace
