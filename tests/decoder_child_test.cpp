// The decoder program as the viewer sees it: a decoder that crashes, makes a forbidden call,
// hangs or bursts its memory gives what an unreadable file gives and says why, and leaves no
// process and no descriptor behind; the viewer keeps its state and says why in one line.
#include "platform/decoder_child.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "platform/picture_files.h"
#include "system/files.h"
#include "tests/support/temp_folder.h"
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

bool NoChildLeft() {
    return waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD;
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
    const int descriptors = OpenDescriptors();
    for (const auto load : {LoadPictureFile, LoadBitmapFile}) {
        std::string problem;
        EXPECT_EQ(load(folder.File("marked.bmp"), &problem), nullptr);
        EXPECT_NE(problem.find(GetParam().reason), std::string::npos) << problem;
        EXPECT_TRUE(NoChildLeft());
        EXPECT_EQ(OpenDescriptors(), descriptors);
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
        LoadBgImage(state);
        ASSERT_EQ(state.ImageW, 40);
        testing::internal::CaptureStderr();
        state.FileName = folder.File("marked.bmp");
        LoadBgImage(state);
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
                      MisbehaviourCase{"MemoryBomb", "PLASH-TEST-BOMB", "memory bound"}),
    [](const auto& param) { return std::string(param.param.name); });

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

}  // namespace
