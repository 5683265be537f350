// JPEGs decoded smaller to keep within their memory bound: the scale chosen for each kind of
// file, and pixels alike to Qt's reader at the same scale, whatever the colours and sampling.
#include "pictures/decoder/jpeg_scaling.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QImageReader>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/picture_writing.h"
#include "tests/support/temp_folder.h"

namespace {

struct KindCase {
    const char* name;
    JpegKind kind;
};

class ScaledJpeg : public ::testing::TestWithParam<KindCase> {
  protected:
    std::vector<std::uint32_t> Decoded(const std::string& bytes, int eighths, int& w, int& h) {
        std::vector<std::uint32_t> pixels;
        const DecodedPicture decoded =
            DecodeScaledJpeg(bytes, {eighths, 0}, [&](const CanvasRequest& request) {
                EXPECT_EQ(request.pictureWidth, kW);
                EXPECT_EQ(request.pictureHeight, kH);
                pixels.resize(static_cast<std::size_t>(request.width) * request.height);
                return pixels.data();
            });
        w = decoded.width;
        h = decoded.height;
        EXPECT_EQ(decoded.pictureWidth, kW);
        EXPECT_EQ(decoded.pictureHeight, kH);
        return pixels;
    }

    // Qt's reader at a size libjpeg reaches by halving alone, so it smooths nothing itself.
    static QImage ReadByQt(const std::string& path, int w, int h) {
        QImageReader reader(QString::fromStdString(path), "jpeg");
        reader.setAutoTransform(false);
        if (w != kW) reader.setScaledSize(QSize(w, h));
        return reader.read().convertToFormat(QImage::Format_RGB32);
    }

    static constexpr int kW = 96;
    static constexpr int kH = 64;
    TempFolder folder;
};

TEST_P(ScaledJpeg, GivesQtsPixelsAtItsOwnSizeAndAtHalfAndAQuarter) {
    const std::string path = folder.File("picture.jpg");
    ASSERT_TRUE(WriteJpeg(path, PhotoPixels(kW, kH), kW, kH, GetParam().kind));
    const std::string bytes = ReadWholeFile(path);
    for (const int eighths : {8, 4, 2}) {
        int w = 0;
        int h = 0;
        const std::vector<std::uint32_t> ours = Decoded(bytes, eighths, w, h);
        ASSERT_EQ(w, kW * eighths / 8);
        ASSERT_EQ(h, kH * eighths / 8);
        const QImage qt = ReadByQt(path, w, h);
        ASSERT_EQ(qt.size(), QSize(w, h));
        int differing = 0;
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(qt.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                differing += ours[static_cast<std::size_t>(y) * w + x] != (row[x] | 0xFF000000u);
            }
        }
        EXPECT_EQ(differing, 0) << eighths << " eighths";
    }
}

INSTANTIATE_TEST_SUITE_P(
    JpegScaling, ScaledJpeg,
    ::testing::Values(KindCase{"Gray", {JpegColours::Gray, 1, 1, false}},
                      KindCase{"Colour420", {JpegColours::Colour, 2, 2, false}},
                      KindCase{"Colour422", {JpegColours::Colour, 2, 1, false}},
                      KindCase{"Colour444Progressive", {JpegColours::Colour, 1, 1, true}},
                      KindCase{"Colour420Progressive", {JpegColours::Colour, 2, 2, true}},
                      KindCase{"CmykProgressive", {JpegColours::Cmyk, 1, 1, true}}),
    [](const auto& param) { return std::string(param.param.name); });

// libjpeg's errors leave the decode by longjmp; the decode gives no picture and asks for no block.
TEST(JpegScaling, AFileCutInItsHeaderGivesNoPicture) {
    TempFolder folder;
    const std::string path = folder.File("picture.jpg");
    ASSERT_TRUE(WriteJpeg(path, PhotoPixels(64, 64), 64, 64, {JpegColours::Colour, 2, 2, true}));
    const std::string bytes = ReadWholeFile(path).substr(0, 200);
    bool asked = false;
    const DecodedPicture decoded = DecodeScaledJpeg(bytes, {4, 0}, [&](const CanvasRequest&) {
        asked = true;
        return nullptr;
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(decoded.width, 0);
    EXPECT_EQ(decoded.problem, PictureProblem::Damaged);
}

// Photos of a 48 M-pixel camera: a sequential file keeps no coefficients and decodes at its own
// size; a progressive one keeps two bytes a sample. 4:2:0 fits at five eighths; at 4:4:4 the
// coefficients take the picture's place in the bound, and the picture gets what is left of its
// 64 MB: three eighths (an eighth for the largest picture shown).
struct ScaleCase {
    const char* name;
    int w, h;
    std::int64_t coefficientBytes;
    int eighths;
};

class ScaleWithin : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleWithin, IsTheLargestThatFits) {
    const ScaleCase& c = GetParam();
    EXPECT_EQ(JpegEighthsWithin(c.w, c.h, c.coefficientBytes, 20 << 20), c.eighths);
}

constexpr std::int64_t k48M = std::int64_t{8000} * 6000;
INSTANTIATE_TEST_SUITE_P(JpegScaling, ScaleWithin,
                         ::testing::Values(ScaleCase{"Sequential48M", 8000, 6000, 0, 8},
                                           ScaleCase{"Progressive12M420", 4000, 3000, 3 * k48M / 4,
                                                     8},
                                           ScaleCase{"Progressive48M420", 8000, 6000, 3 * k48M, 5},
                                           ScaleCase{"Progressive48M444", 8000, 6000, 6 * k48M, 3},
                                           ScaleCase{"Progressive256M444", 16384, 16384,
                                                     6 * std::int64_t{16384} * 16384, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

// The bytes of the file's last scan (its header and coded data), repeated `times` more before
// the end of image: scans that cost a pass over every block and hold next to nothing.
std::string WithLastScanRepeated(const std::string& file, int times) {
    const std::size_t scan = file.rfind("\xFF\xDA");
    const std::size_t end = file.rfind("\xFF\xD9");
    std::string repeated = file.substr(0, end);
    for (int i = 0; i < times; ++i) repeated += file.substr(scan, end - scan);
    return repeated + file.substr(end);
}

std::string ReadFixture(const char* name) {
    return ReadWholeFile(
        (std::filesystem::path(__FILE__).parent_path() / "data" / "pictures" / name).string());
}

struct ClaimCase {
    const char* name;
    std::function<std::string(const std::string& photo)> file;  // from an arithmetic photo
    bool holds;
};

class ArithmeticClaims : public ::testing::TestWithParam<ClaimCase> {};

// An arithmetic-coded file must hold data for the blocks it claims and walk them in few scans;
// photos in arithmetic coding, sequential or progressive, pass.
TEST_P(ArithmeticClaims, AreHeldToTheirData) {
    TempFolder folder;
    const std::string path = folder.File("photo.jpg");
    const JpegKind kind{JpegColours::Colour, 2, 2, true, true};
    ASSERT_TRUE(WriteJpeg(path, PhotoPixels(640, 480), 640, 480, kind));
    const std::string photo = ReadWholeFile(path);
    ASSERT_NE(photo.find("\xFF\xCA"), std::string::npos) << "the photo is not arithmetic-coded";
    const std::string file = GetParam().file(photo);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(JpegDataHoldsItsBlocks(file), GetParam().holds);
}

INSTANTIATE_TEST_SUITE_P(
    JpegScaling, ArithmeticClaims,
    ::testing::Values(
        ClaimCase{"ProgressivePhoto", [](const std::string& photo) { return photo; }, true},
        ClaimCase{"SequentialPhoto",
                  [](const std::string&) {
                      TempFolder folder;
                      const std::string path = folder.File("sequential.jpg");
                      const JpegKind kind{JpegColours::Gray, 1, 1, false, true};
                      return WriteJpeg(path, PhotoPixels(1024, 768), 1024, 768, kind)
                                 ? ReadWholeFile(path)
                                 : std::string();
                  },
                  true},
        // A photo's ten scans and six more of its last: within the scans a block may take.
        ClaimCase{"SixMoreScans",
                  [](const std::string& photo) { return WithLastScanRepeated(photo, 6); }, true},
        ClaimCase{"HundredMoreScans",
                  [](const std::string& photo) { return WithLastScanRepeated(photo, 100); }, false},
        // 206 bytes claiming 16384 x 16000 (once 906 MB of the decoder's memory), and 1898 in
        // 100 scans (once 4.3 s of its time).
        ClaimCase{"FewBytesClaimingAHugePicture",
                  [](const std::string&) {
                      return ReadFixture("arithmetic-progressive-claims-16384x16000.jpg");
                  },
                  false},
        ClaimCase{"AHugePictureInAHundredScans",
                  [](const std::string&) {
                      return ReadFixture("arithmetic-100-scans-claim-16384x16000.jpg");
                  },
                  false}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
