// The decoder program as the viewer sees it: a decoder that crashes, makes a forbidden call,
// hangs or bursts its memory gives what an unreadable file gives and says why, and leaves no
// process and no descriptor behind; the viewer keeps its state and says why in one line. The
// decoder started ahead is sandboxed and holds nothing of the viewer's before it is handed a
// picture, is replaced when it died while it waited, and the block kept from the last picture
// serves the next one whatever its size.
#include "pictures/decoder_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pictures/decoder/decoder_test_faults.h"
#include "pictures/decoder/picture_decoding.h"
#include "pictures/warm_decoder.h"
#include "platform/picture_files.h"
#include "platform/surface.h"
#include "system/files.h"
#include "tests/support/peak_memory.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_run.h"
#include "viewer/image_loading.h"

namespace {

int OpenDescriptors() {
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr) ++count;
        closedir(fds);
    }
    return count;
}

// What the viewer keeps between pictures is ended first: the decoder started ahead and the
// block of the last picture. Nothing else may be left.
bool NoChildLeft() {
    StopWarmDecoder();
    return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
}

int DescriptorsLeft() {
    StopWarmDecoder();
    DropSpareBlock();
    return OpenDescriptors();
}

struct MisbehaviourCase {
    const char* name;
    const char* marker;  // what the test decoder looks for at the start of the file
    const char* reason;  // what the line on standard error says
};

class Misbehaving : public ::testing::TestWithParam<MisbehaviourCase> {
  protected:
    Misbehaving() { UseDecoderProgram(ProgramFolder() + "/plash-decoder-test-faults"); }
    ~Misbehaving() override { UseDecoderProgram(""); }

    // A good picture, and the marked file under a picture's name.
    void WriteFiles() {
        BitmapHandle bitmap = NewBitmap(40, 30);
        ASSERT_TRUE(SavePictureFile(bitmap, folder.File("good.bmp")));
        DeleteBitmap(bitmap);
        WriteWholeFile(folder.File("marked.bmp"), std::string(GetParam().marker) + " BM");
    }

    TempFolder folder;
};

TEST_P(Misbehaving, DecoderGivesNoPictureAndSaysWhy) {
    WriteFiles();
    const int descriptors = DescriptorsLeft();
    for (const auto load : {LoadPictureFile, LoadBitmapFile}) {
        std::string problem;
        EXPECT_EQ(load(folder.File("marked.bmp"), &problem), nullptr);
        EXPECT_NE(problem.find(GetParam().reason), std::string::npos) << problem;
        EXPECT_TRUE(NoChildLeft());
        EXPECT_EQ(DescriptorsLeft(), descriptors);
    }
    // The next picture decodes as ever.
    BitmapHandle good = LoadPictureFile(folder.File("good.bmp"));
    EXPECT_NE(good, nullptr);
    DeleteBitmap(good);
}

TEST_P(Misbehaving, ViewerShowsThePlaceholderOrKeepsItsPictureAndSaysWhyOnce) {
    WriteFiles();
    for (const ViewerBuild* build : {&kMainBuild, &kLiteBuild}) {
        ViewerState state;
        state.build = build;
        state.FileName = folder.File("good.bmp");
        LoadBgImageAndWait(state);
        ASSERT_EQ(state.ImageW, 40);
        testing::internal::CaptureStderr();
        state.FileName = folder.File("marked.bmp");
        LoadBgImageAndWait(state);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(GetParam().reason), std::string::npos) << said;
        EXPECT_NE(said.find("marked.bmp"), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        // The main viewer's placeholder; the compact build keeps what it showed.
        EXPECT_EQ(state.ImageW, build == &kMainBuild ? 500 : 40);
        EXPECT_EQ(state.ImageH, build == &kMainBuild ? 220 : 30);
        DeleteBitmap(state.ImageBitmap);
    }
}

INSTANTIATE_TEST_SUITE_P(
    DecoderChild, Misbehaving,
    ::testing::Values(MisbehaviourCase{"Crash", "PLASH-TEST-FAULT", "crashed"},
                      MisbehaviourCase{"OpenAFile", "PLASH-TEST-OPEN", "sandbox forbids"},
                      MisbehaviourCase{"Hang", "PLASH-TEST-HANG", "took longer than"},
                      MisbehaviourCase{"MemoryBomb", "PLASH-TEST-BOMB", "memory bound"},
                      MisbehaviourCase{"EmptiesItsBlock", "PLASH-TEST-SHRINK", "damaged"},
                      MisbehaviourCase{"LiesAboutItsSize", "PLASH-TEST-LIE", "damaged"}),
    [](const auto& param) { return std::string(param.param.name); });

class PathLookup : public ::testing::TestWithParam<PathCall> {
  protected:
    PathLookup() { UseDecoderProgram(ProgramFolder() + "/plash-decoder-test-faults"); }
    ~PathLookup() override { UseDecoderProgram(""); }
    TempFolder folder;
};

// No call that takes a path gets past the filter, whatever its flags and descriptor: a decoder
// that asks one is stopped before the call looks at the file.
TEST_P(PathLookup, StopsTheDecoder) {
    const std::string marked = folder.File("marked.bmp");
    WriteWholeFile(marked, std::string(kPathMarker) + std::string(GetParam().name) + "\nBM");
    std::string problem;
    const DecodedBlock block = DecodeInChild(marked, PictureKinds::All, problem);
    EXPECT_EQ(block.pixels, nullptr);
    EXPECT_NE(problem.find("sandbox forbids"), std::string::npos) << problem;
    EXPECT_TRUE(NoChildLeft());
}

INSTANTIATE_TEST_SUITE_P(DecoderChild, PathLookup, ::testing::ValuesIn(kPathCalls),
                         [](const auto& param) {
                             std::string name(param.param.name);
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

TEST(DecoderChild, TheShippedDecoderKnowsNoMarker) {
    TempFolder folder;
    WriteWholeFile(folder.File("marked.bmp"), "PLASH-TEST-FAULT BM");
    std::string problem;
    EXPECT_EQ(LoadPictureFile(folder.File("marked.bmp"), &problem), nullptr);
    EXPECT_EQ(problem, "not a picture");
}

TEST(DecoderChild, AMissingDecoderIsSaid) {
    TempFolder folder;
    BitmapHandle bitmap = NewBitmap(4, 4);
    ASSERT_TRUE(SavePictureFile(bitmap, folder.File("good.png")));
    DeleteBitmap(bitmap);
    UseDecoderProgram(folder.File("no-such-decoder"));
    std::string problem;
    EXPECT_EQ(LoadPictureFile(folder.File("good.png"), &problem), nullptr);
    UseDecoderProgram("");
    EXPECT_NE(problem.find("could not be started"), std::string::npos) << problem;
    EXPECT_TRUE(NoChildLeft());
}

// A picture with a pattern of its own in every pixel, written as BMP.
void WritePattern(const std::string& path, int w, int h, std::uint32_t seed) {
    BitmapHandle bitmap = NewBitmap(w, h);
    AttachSurface(bitmap);
    PixelSnapshot pixels = PixelSnapshot::Make(w, h);
    for (int i = 0; i < w * h; ++i) {
        pixels.Pixels()[i] = (static_cast<std::uint32_t>(i) * 2654435761u + seed) & 0xFFFFFF;
    }
    SetBits(pixels);
    ASSERT_TRUE(SavePictureFile(bitmap, path));
    DeleteBitmap(bitmap);
}

std::string ProcessStatus(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return line.substr(field.size() + 1);
    }
    return {};
}

// The decoder started ahead once its filter is in place (it waits for its files there).
bool Sandboxed(pid_t pid) {
    for (int tries = 0; tries < 1000; ++tries) {
        if (ProcessStatus(pid, "Seccomp").find('2') != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

class WarmDecoder : public ::testing::Test {
  protected:
    WarmDecoder() { WritePattern(folder.File("one.bmp"), 40, 30, 7); }
    ~WarmDecoder() override { StopWarmDecoder(); }

    // A picture loaded, after which the next decoder waits.
    pid_t LoadOne() {
        BitmapHandle picture = LoadPictureFile(folder.File("one.bmp"));
        EXPECT_NE(picture, nullptr);
        DeleteBitmap(picture);
        return WarmDecoderId();
    }

    TempFolder folder;
};

TEST_F(WarmDecoder, WaitsSandboxedHoldingOnlyItsOwnDescriptors) {
    // A descriptor of the viewer's that its children would inherit.
    const int leaky = open("/dev/null", O_RDONLY);
    ASSERT_GE(leaky, 0);
    const pid_t warm = LoadOne();
    ASSERT_GT(warm, 0);
    ASSERT_TRUE(Sandboxed(warm));
    EXPECT_NE(ProcessStatus(warm, "NoNewPrivs").find('1'), std::string::npos);
    std::map<int, std::string> held;
    const std::string folderOfFds = "/proc/" + std::to_string(warm) + "/fd";
    if (DIR* fds = opendir(folderOfFds.c_str())) {
        while (const dirent* entry = readdir(fds)) {
            if (entry->d_name[0] == '.') continue;
            char target[256] = {};
            const std::string link = folderOfFds + "/" + entry->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) < 0) continue;
            held[std::atoi(entry->d_name)] = target;
        }
        closedir(fds);
    }
    close(leaky);
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0].rfind("socket:", 0), 0u) << held[0];
    EXPECT_EQ(held[1].rfind("pipe:", 0), 0u) << held[1];
    EXPECT_EQ(held[2], "/dev/null");
}

TEST_F(WarmDecoder, DecodesOnePictureAndTheNextStartsAhead) {
    const pid_t first = LoadOne();
    ASSERT_GT(first, 0);
    const pid_t second = LoadOne();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
    // The first decoded the second picture, ended and was reaped.
    EXPECT_EQ(kill(first, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

TEST_F(WarmDecoder, OneThatDiedWhileItWaitedIsReplacedAndThePictureLoads) {
    const pid_t warm = LoadOne();
    ASSERT_GT(warm, 0);
    ASSERT_EQ(kill(warm, SIGKILL), 0);
    siginfo_t died{};
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(warm), &died, WEXITED | WNOWAIT), 0);
    std::string problem;
    BitmapHandle picture = LoadPictureFile(folder.File("one.bmp"), &problem);
    EXPECT_NE(picture, nullptr) << problem;
    DeleteBitmap(picture);
    // The dead one was reaped, not left a zombie.
    EXPECT_EQ(waitpid(warm, nullptr, WNOHANG), -1);
    EXPECT_TRUE(NoChildLeft());
}

// The decoders whose parent is `parent`, from /proc.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    if (DIR* processes = opendir("/proc")) {
        while (const dirent* entry = readdir(processes)) {
            const pid_t pid = std::atoi(entry->d_name);
            if (pid <= 0) continue;
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            std::getline(stat, line);
            // "pid (name) state ppid ...": the name may hold anything but ends at the last ")".
            const std::size_t close = line.rfind(')');
            if (close == std::string::npos || line.find("(plash-decoder") == std::string::npos) {
                continue;
            }
            std::istringstream rest(line.substr(close + 1));
            std::string state;
            pid_t ppid = 0;
            rest >> state >> ppid;
            if (ppid == parent) children.push_back(pid);
        }
        closedir(processes);
    }
    return children;
}

// The file the process holds as its descriptor, or empty.
std::string HeldFile(pid_t pid, int fd) {
    char target[4096] = {};
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    return readlink(link.c_str(), target, sizeof target - 1) > 0 ? target : "";
}

// True once the process, a child of this one, has ended; it is reaped.
bool EndsWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    do {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < until);
    return false;
}

struct OrphanCase {
    const char* name;
    const char* marker;
};

class OrphanedDecoder : public ::testing::TestWithParam<OrphanCase> {
  protected:
    // Decoders whose viewer ended come to this process, so it sees them end and reaps them.
    OrphanedDecoder() { prctl(PR_SET_CHILD_SUBREAPER, 1); }
    ~OrphanedDecoder() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }
    TempFolder folder;
};

// A viewer killed while its decoder decodes takes the decoder with it, and the one it started
// ahead for the next picture, however they misbehave: no decoder lives on holding a picture.
TEST_P(OrphanedDecoder, EndsWithItsKilledViewer) {
    const std::string marked = folder.File("marked.bmp");
    WriteWholeFile(marked, std::string(GetParam().marker) + " BM");
    const pid_t viewer = fork();
    ASSERT_GE(viewer, 0);
    if (viewer == 0) {
        UseDecoderProgram(ProgramFolder() + "/plash-decoder-test-faults");
        std::string problem;
        (void)DecodeInChild(marked, PictureKinds::All, problem);
        _exit(0);
    }
    // The viewer's decoder once it holds the picture, and the one started beside it.
    std::vector<pid_t> decoders;
    bool holding = false;
    for (int tries = 0; tries < 2000 && !(holding && decoders.size() == 2); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        decoders = ChildrenOf(viewer);
        holding = std::any_of(decoders.begin(), decoders.end(),
                              [&](pid_t pid) { return HeldFile(pid, 3) == marked; });
    }
    kill(viewer, SIGKILL);
    ASSERT_EQ(waitpid(viewer, nullptr, 0), viewer);
    EXPECT_TRUE(holding);
    EXPECT_EQ(decoders.size(), 2u);
    for (const pid_t decoder : decoders) {
        const bool ended = EndsWithin(decoder, std::chrono::seconds(10));
        EXPECT_TRUE(ended) << "decoder " << decoder << " lives on, holding "
                           << HeldFile(decoder, 3);
        if (!ended) {
            kill(decoder, SIGKILL);
            waitpid(decoder, nullptr, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(DecoderChild, OrphanedDecoder,
                         ::testing::Values(OrphanCase{"Spinning", "PLASH-TEST-HANG"},
                                           OrphanCase{"WaitingForEver", "PLASH-TEST-BLOCK"}),
                         [](const auto& param) { return std::string(param.param.name); });

struct UserLimitCase {
    const char* name;
    int resource;
    rlim_t soft;
    rlim_t hard;
    int w = 640;  // the picture's size
    int h = 480;
    bool shows = true;  // else the load says the limit stood in its way
};

class UserLimit : public ::testing::TestWithParam<UserLimitCase> {
  protected:
    TempFolder folder;
};

// A limit the user set for the viewer (ulimit, prlimit), lower than what the decoder would give
// itself, holds for the decoder too: it decodes within it rather than refusing every picture. A
// picture that cannot fit it is refused and the load says why; neither the viewer nor the
// decoder is killed for it.
TEST_P(UserLimit, PicturesStillDecodeWithinIt) {
    const UserLimitCase& c = GetParam();
    if (c.resource == RLIMIT_AS && !MemoryFiguresAreReal()) {
        GTEST_SKIP() << "a sanitized program cannot start under an address space limit";
    }
    const std::string path = folder.File("one.bmp");
    WritePattern(path, c.w, c.h, 3);
    constexpr std::int64_t kSaysTheLimit = -2;
    const ChildRun run = RunInChild([&]() -> std::int64_t {
        const rlimit limit{c.soft, c.hard};
        if (setrlimit(c.resource, &limit) != 0) return -1;
        std::string problem;
        const DecodedBlock block = DecodeInChild(path, PictureKinds::All, problem);
        if (block.pixels != nullptr) return block.width;
        std::fprintf(stderr, "no picture: %s\n", problem.c_str());
        return problem.find("file size limit") != std::string::npos ? kSaysTheLimit : 0;
    });
    ASSERT_TRUE(run.finished) << run.problem;
    EXPECT_EQ(run.result, c.shows ? c.w : kSaysTheLimit);
}

INSTANTIATE_TEST_SUITE_P(
    DecoderChild, UserLimit,
    ::testing::Values(
        UserLimitCase{"AddressSpaceOf4GB", RLIMIT_AS, rlim_t{4} << 30, rlim_t{4} << 30},
        UserLimitCase{"AddressSpaceOf1GB", RLIMIT_AS, rlim_t{1} << 30, rlim_t{1} << 30},
        UserLimitCase{"FileSizeOf64MB", RLIMIT_FSIZE, rlim_t{64} << 20, rlim_t{64} << 20},
        // A soft limit below the block: the decoder's own bound is the user's to take.
        UserLimitCase{"SoftFileSizeOf8KB", RLIMIT_FSIZE, 8192, RLIM_INFINITY},
        UserLimitCase{"ProcessorTimeOf10s", RLIMIT_CPU, 10, 10},
        // The block of a picture of 1100 x 1000 is 4.4 MB: the viewer would size it while the
        // decoder decodes.
        UserLimitCase{"FileSizeBelowTheBlock", RLIMIT_FSIZE, rlim_t{1} << 20, rlim_t{1} << 20, 1100,
                      1000, false}),
    [](const auto& param) { return std::string(param.param.name); });

struct KeptBlockCase {
    const char* name;
    int w;  // the second picture's size, the first being 64 x 48
    int h;
};

class KeptBlock : public ::testing::TestWithParam<KeptBlockCase> {
  protected:
    ~KeptBlock() override {
        StopWarmDecoder();
        DropSpareBlock();
    }
    TempFolder folder;
};

// The second picture decodes into the first one's block exactly as it decodes here, with
// nothing of the first left in it.
TEST_P(KeptBlock, TheNextPictureDecodesIntoItWhateverItsSize) {
    WritePattern(folder.File("first.bmp"), 64, 48, 1);
    WritePattern(folder.File("second.bmp"), GetParam().w, GetParam().h, 99);
    std::string problem;
    const DecodedBlock first = DecodeInChild(folder.File("first.bmp"), PictureKinds::All, problem);
    ASSERT_NE(first.pixels, nullptr) << problem;
    struct stat firstBlock {};
    ASSERT_EQ(fstat(first.block, &firstBlock), 0);
    ReleaseDecodedBlock(first);

    const DecodedBlock second =
        DecodeInChild(folder.File("second.bmp"), PictureKinds::All, problem);
    ASSERT_NE(second.pixels, nullptr) << problem;
    struct stat secondBlock {};
    ASSERT_EQ(fstat(second.block, &secondBlock), 0);
    EXPECT_EQ(secondBlock.st_ino, firstBlock.st_ino);
    EXPECT_EQ(second.bytes, std::size_t{4} * GetParam().w * GetParam().h);

    const int fd = open(folder.File("second.bmp").c_str(), O_RDONLY | O_CLOEXEC);
    PictureBytes bytes;
    ASSERT_TRUE(ReadPictureBytes(fd, bytes));
    close(fd);
    std::vector<std::uint32_t> here;
    const DecodedPicture size =
        DecodePicture(bytes.View(), PictureKinds::All, [&](const CanvasRequest& request) {
            here.resize(static_cast<std::size_t>(request.width) * request.height);
            return here.data();
        });
    ASSERT_EQ(size.width, second.width);
    ASSERT_EQ(size.height, second.height);
    EXPECT_EQ(std::memcmp(here.data(), second.pixels, second.bytes), 0);
    ReleaseDecodedBlock(second);
}

INSTANTIATE_TEST_SUITE_P(DecoderChild, KeptBlock,
                         ::testing::Values(KeptBlockCase{"SameSize", 64, 48},
                                           KeptBlockCase{"Smaller", 20, 10},
                                           KeptBlockCase{"Larger", 300, 200},
                                           KeptBlockCase{"OtherShape", 48, 64},
                                           // Pages allocated here while the decoder decodes.
                                           KeptBlockCase{"LargeEnoughForEarlyPages", 1100, 1000}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
