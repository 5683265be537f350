// The files area: the program's own path, the INI path beside it, existence tests and folders.
#include "system/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_folder.h"

namespace fs = std::filesystem;

// Checks the path and folder functions against the real file system and against the test
// executable itself. The conversion tests for INI and native paths only turn strings into strings,
// while the folder tests work inside a TempFolder so that they start with nothing there. One test
// runs twice over: it copies and starts this executable with a filter naming itself, and an
// environment variable tells the second process to play the replaced program and leave its answers
// in a record file.
TEST(FilesTest, ProgramPathIsTheRunningTestProgram) {
    std::string path = ProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(fs::path(path).filename(), "files_test");
    EXPECT_EQ(FindEntry(path), EntryKind::File);
    // The suffix is simply added here because this program's name has no .exe ending to be
    // replaced.
    EXPECT_EQ(ProgramIniPath(), path + ".ini");
    EXPECT_EQ(ProgramFolder() + "/files_test", path);
}

// Run from a copy of this program, the test replaces the copy's file while it runs, as an
// upgrade or a rebuild does, and asks it where it is.
TEST(FilesTest, AProgramReplacedWhileItRunsKeepsItsPath) {
    // Set only in the spawned copy, so this branch is the child's whole test and the code below is
    // the parent's. The result goes through the record file because the child's output is
    // discarded.
    if (const char* record = std::getenv("PLASH_REPLACED_RECORD")) {
        const std::string self = ProgramPath();
        // The file is removed before it is written again because Linux refuses to open a running
        // program's file for writing. After the removal, the system's own link to the executable
        // reads with " (deleted)" at its end, which must not turn up in the recorded paths.
        fs::remove(self);
        WriteWholeFile(self, "the new program");
        WriteWholeFile(record, ProgramPath() + "|" + ProgramIniPath());
        return;
    }
    TempFolder folder;
    const std::string copy = folder.File("viewer");
    const std::string record = folder.File("record");
    fs::copy_file(ProgramPath(), copy);
    const std::string filter = "--gtest_filter=FilesTest.AProgramReplacedWhileItRunsKeepsItsPath";
    char* argv[] = {const_cast<char*>(copy.c_str()), const_cast<char*>(filter.c_str()), nullptr};
    // Must come before the spawn, which hands over environ as it is then. It is unset right after,
    // or a repeated run in this process would take the child's branch and delete the real test
    // program.
    setenv("PLASH_REPLACED_RECORD", record.c_str(), 1);
    posix_spawn_file_actions_t quiet;  // the copy's own report would read as this one's
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, copy.c_str(), &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    unsetenv("PLASH_REPLACED_RECORD");
    // Checked only after the clean-up above, since a failed assertion returns at once. The call
    // gives back an error number, and child holds a process to wait for only when that is 0.
    ASSERT_EQ(spawned, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(ReadWholeFile(record), copy + "|" + copy + ".ini");
}

TEST(FilesTest, IniPathIsTheProgramNameWithIni) {
    struct Case {
        const char* program;
        const char* ini;
    };
    // Only a final .exe, in either letter case, gives way to .ini; other dots stay, so viewer.test
    // becomes viewer.test.ini. A name that is nothing but .exe counts as a name and keeps it.
    const Case cases[] = {
        {"/opt/tools/plashwell", "/opt/tools/plashwell.ini"},
        {"/opt/tools/viewer.test", "/opt/tools/viewer.test.ini"},
        {"/opt/tools/viewer.test.exe", "/opt/tools/viewer.test.ini"},
        {"/opt/tools/PLASH.EXE", "/opt/tools/PLASH.ini"},
        {"/opt/tools/.exe", "/opt/tools/.exe.ini"},
        {"/opt/my.tools/plashwell", "/opt/my.tools/plashwell.ini"},
        {"C:\\Tools\\plashwell.exe", "C:/Tools/plashwell.ini"},
        {"plashwell.exe", "plashwell.ini"},
        {"/opt/tools/.hidden", "/opt/tools/.hidden.ini"},
        {"/opt/vi\xc3\xa9wer \xe2\x9c\x93", "/opt/vi\xc3\xa9wer \xe2\x9c\x93.ini"},
    };
    for (const Case& c : cases) EXPECT_EQ(IniPathFor(c.program), c.ini) << c.program;
}

TEST(FilesTest, NativePathTurnsBackslashes) {
    EXPECT_EQ(NativePath("images\\foot.jpg"), "images/foot.jpg");
    // Each backslash becomes one slash and doubled ones are not merged.
    EXPECT_EQ(NativePath("a/b\\c\\\\d"), "a/b/c//d");
    EXPECT_EQ(NativePath(""), "");
}

TEST(FilesTest, FindEntryAndCreateFolderPathWithAnyName) {
    TempFolder temp;
    // Blanks, a star, a newline and non-ASCII letters are all allowed in Linux names.
    const std::string names[] = {"plain", "with blank", "star*", "line\nbreak",
                                 "\xc3\xa9t\xc3\xa9 \xe6\xb0\xb4"};
    for (const std::string& name : names) {
        std::string folder = temp.Path() + "/" + name;
        EXPECT_EQ(FindEntry(folder), EntryKind::Missing) << name;
        EXPECT_TRUE(CreateFolderPath(folder)) << name;
        EXPECT_TRUE(CreateFolderPath(folder)) << name;  // already there
        EXPECT_EQ(FindEntry(folder), EntryKind::Folder) << name;
        // Joined with a backslash on purpose: FindEntry must convert it by itself, while the plain
        // stream below needs NativePath first.
        std::string file = folder + "\\" + name + ".jpg";
        std::ofstream(NativePath(file)) << "x";
        EXPECT_EQ(FindEntry(file), EntryKind::File) << name;
    }
    EXPECT_EQ(FindEntry(""), EntryKind::Missing);
    EXPECT_FALSE(CreateFolderPath(""));
    // A folder cannot be made below a file.
    EXPECT_FALSE(CreateFolderPath(temp.Path() + "/plain/plain.jpg/child"));
    // The system reports a path below a file with a different error than a missing name, yet both
    // must come out as Missing.
    EXPECT_EQ(FindEntry(temp.Path() + "/plain/plain.jpg/child"), EntryKind::Missing);
}

TEST(FilesTest, CreateFolderPathMakesEveryMissingLevel) {
    TempFolder temp;
    const std::string deep = temp.File("x/y/z");
    EXPECT_TRUE(CreateFolderPath(deep));
    EXPECT_TRUE(fs::is_directory(deep));
    EXPECT_TRUE(CreateFolderPath(deep));  // already there
    WriteWholeFile(temp.File("file"), "");
    // A folder already there is a success, but a file of that name is not, because no folder
    // exists afterwards.
    EXPECT_FALSE(CreateFolderPath(temp.File("file")));
    EXPECT_FALSE(CreateFolderPath(temp.File("file/below")));
    EXPECT_FALSE(CreateFolderPath(""));
}
