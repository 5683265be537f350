// What a recording does to whatever its file name already names: a regular file is replaced
// only once the new clip is whole, anything else is left alone even with --force, and a
// recording that fails (a full disk) or is killed half way leaves the old clip and no
// half-written file under the name. The program runs as a user starts it, with no display.
#include "media/clip_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "media/clip_formats.h"
#include "system/files.h"
#include "tests/support/child_process.h"
#include "tests/support/clip_reading.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_run.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kOldClip = "the clip that was there";

// A recording that opens a FIFO waits for a reader for ever.
ChildOptions NoDisplayQuick(const std::string& folder) {
    ChildOptions options = NoDisplay(folder);
    options.timeoutMilliseconds = 30000;
    return options;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What lies at a name, told apart as far as these cases need.
struct Found {
    mode_t type = 0;
    dev_t device = 0;
    std::string target;  // a link's
    std::string bytes;   // a regular file's
    bool operator==(const Found&) const = default;
};

Found Look(const std::string& path) {
    Found found;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return found;
    found.type = st.st_mode & S_IFMT;
    found.device = S_ISCHR(st.st_mode) ? st.st_rdev : 0;
    if (S_ISLNK(st.st_mode)) found.target = fs::read_symlink(path).string();
    if (S_ISREG(st.st_mode)) found.bytes = ReadWholeFile(path);
    return found;
}

struct ThereCase {
    const char* name;
    const char* kind;  // the line names it: "a FIFO"
    bool needsRoot;    // making a device node does
    void (*make)(const TempFolder& folder, const std::string& path);
};

class SomethingThereTest : public ::testing::TestWithParam<ThereCase> {
  protected:
    TempFolder folder_;
};

TEST_P(SomethingThereTest, IsLeftAloneEvenWithForce) {
    const ThereCase& c = GetParam();
    if (c.needsRoot && ::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
    ASSERT_TRUE(WritePicture(folder_.File("pic.png"), 64, 48));
    const std::string out = folder_.File("x.mp4");
    c.make(folder_, out);
    const Found before = Look(out);
    const std::vector<std::string> entries = Entries(folder_.Path());
    const ChildResult result =
        RunChild(ProgramFolder() + "/plashwell",
                 {"--record", out, "--force", "--seconds", "0.2", folder_.File("pic.png")},
                 NoDisplayQuick(folder_.Path()));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find(std::string("is ") + c.kind + ", not a regular file"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    EXPECT_EQ(Look(out), before);
    EXPECT_EQ(Entries(folder_.Path()), entries);
    if (fs::exists(folder_.File("target.mp4"))) {
        EXPECT_EQ(ReadWholeFile(folder_.File("target.mp4")), kOldClip);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SomethingThereTest,
    ::testing::Values(ThereCase{"DeviceNode", "a character device", true,
                                [](const TempFolder&, const std::string& path) {
                                    // The same device as /dev/full.
                                    ASSERT_EQ(::mknod(path.c_str(), S_IFCHR | 0666, makedev(1, 7)),
                                              0);
                                }},
                      ThereCase{"Fifo", "a FIFO", false,
                                [](const TempFolder&, const std::string& path) {
                                    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
                                }},
                      ThereCase{"SymbolicLink", "a symbolic link", false,
                                [](const TempFolder& folder, const std::string& path) {
                                    WriteWholeFile(folder.File("target.mp4"), kOldClip);
                                    fs::create_symlink("target.mp4", path);
                                }},
                      ThereCase{"Folder", "a folder", false,
                                [](const TempFolder&, const std::string& path) {
                                    fs::create_directory(path);
                                }}),
    [](const auto& param) { return std::string(param.param.name); });

// A file size limit stands in for a full disk: writes past it fail as they would there
// (EFBIG rather than ENOSPC), with SIGXFSZ ignored as the shell leaves it.
ChildResult RecordWithFileLimit(const TempFolder& folder, const std::vector<std::string>& options,
                                int limitBytes) {
    std::string command =
        "trap '' XFSZ; exec /usr/bin/prlimit --fsize=" + std::to_string(limitBytes) +
        ":unlimited -- '" + ProgramFolder() + "/plashwell'";
    for (const std::string& option : options) command += " '" + option + "'";
    return RunChild("/bin/sh", {"-c", command}, NoDisplayQuick(folder.Path()));
}

struct FullCase {
    const char* name;
    const char* file;
};

class FullDiskTest : public ::testing::TestWithParam<FullCase> {
  protected:
    TempFolder folder_;
};

TEST_P(FullDiskTest, AFailedReplacementKeepsTheOldClipAndSaysWhy) {
    const FullCase& c = GetParam();
    if (!fs::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit";
    const std::string out = folder_.File(c.file);
    const std::string first = fs::path(out).filename().string().find('%') != std::string::npos
                                  ? NumberedName(out, 1)
                                  : out;
    WriteWholeFile(first, kOldClip);
    const std::vector<std::string> entries = Entries(folder_.Path());
    const ChildResult result =
        RecordWithFileLimit(folder_,
                            {"--record", out, "--force", "--size", "640x480", "--seconds", "4",
                             "--rain", "--seed", "3", ProgramFolder() + "/images/foot.jpg"},
                            8192);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("File too large"), std::string::npos) << result.err;
    EXPECT_TRUE(ReadWholeFile(first) == kOldClip);
    EXPECT_EQ(Entries(folder_.Path()), entries);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullDiskTest,
                         ::testing::Values(FullCase{"Mp4", "clip.mp4"},
                                           FullCase{"Webm", "clip.webm"},
                                           FullCase{"Gif", "clip.gif"},
                                           FullCase{"Webp", "clip.webp"},
                                           FullCase{"PngSequence", "f-%03d.png"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(KilledRecording, LeavesTheOldClipAndNothingHalfWritten) {
    TempFolder folder;
    ASSERT_TRUE(WritePicture(folder.File("pic.png"), 640, 360));
    const std::string out = folder.File("long.mp4");
    WriteWholeFile(out, kOldClip);
    const std::vector<std::string> entries = Entries(folder.Path());
    const std::string program = ProgramFolder() + "/plashwell";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDERR_FILENO);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::execl(program.c_str(), program.c_str(), "--record", out.c_str(), "--force", "--size",
                "1280x720", "--seconds", "600", "--rain", folder.File("pic.png").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline &&
           !WritesInto(pid, folder.Path(), {folder.File("pic.png")}))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Frames go into the clip for a while, then the program is killed outright.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(ReadWholeFile(out) == kOldClip);
    EXPECT_EQ(Entries(folder.Path()), entries);
}

struct NthCase {
    const char* name;
    const char* path;
    const char* second;
};

class NthNameTest : public ::testing::TestWithParam<NthCase> {};

TEST_P(NthNameTest, MarksTheNameBeforeItsExtensionOrFrameNumber) {
    EXPECT_EQ(NthName(GetParam().path, 2), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NthNameTest,
    ::testing::Values(NthCase{"File", "/v/plashwell-20270103-130501.webm",
                              "/v/plashwell-20270103-130501-2.webm"},
                      NthCase{"Sequence", "/v/plashwell-20270103-130501-%04d.png",
                              "/v/plashwell-20270103-130501-2-%04d.png"},
                      NthCase{"SequenceWithoutDash", "/v/f%03d.png", "/v/f-2%03d.png"},
                      NthCase{"NoExtension", "/v.d/clip", "/v.d/clip-2"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
