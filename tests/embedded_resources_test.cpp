// The icons built into the programs: every name the toolbar and the window ask for resolves to
// a PNG with transparency of the size it is drawn at.
#include "resources/embedded_resources.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace {

struct IconCase {
    const char* name;
    std::uint32_t size;
};

// A step in a colour an eye tells apart at a glance; how deep inside its edge an icon may show
// it; and the share of the edge that must, for the shape to read.
constexpr int kClearStep = 64;
constexpr int kEdgeDepth = 2;
constexpr double kReadingShare = 0.9;

constexpr IconCase kIcons[] = {
    {"logo48", 48}, {"logo32", 32}, {"logo24", 24},    {"logo16", 16}, {"xnew", 24},
    {"xcopy", 24},  {"xlock", 24},  {"xsettings", 24}, {"xhelp", 24},  {"xgray", 24},
    {"xfit", 24},   {"xnext", 16},  {"xclear", 24},    {"xrain", 24},  {"xgradient", 24},
};

std::uint32_t BigEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

// Checks the PNG signature and the IHDR chunk that must follow it.
void ExpectPng(std::span<const std::uint8_t> png, std::uint32_t size, const std::string& name) {
    static constexpr std::uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(png.size(), 33u) << name;
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(png[i], kSignature[i]) << name << " byte " << i;
    EXPECT_EQ(BigEndian32(png, 8), 13u) << name << ": IHDR length";
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR") << name;
    EXPECT_EQ(BigEndian32(png, 16), size) << name << ": width";
    EXPECT_EQ(BigEndian32(png, 20), size) << name << ": height";
    EXPECT_EQ(png[24], 8) << name << ": bit depth";
    EXPECT_EQ(png[25], 6) << name << ": colour type RGBA (transparency)";
    const std::string tail(png.end() - 8, png.end() - 4);
    EXPECT_EQ(tail, "IEND") << name << ": ends with IEND";
}

TEST(EmbeddedResources, EveryIconIsAPngOfItsSize) {
    for (const IconCase& icon : kIcons) ExpectPng(FindResource(icon.name), icon.size, icon.name);
}

TEST(EmbeddedResources, UnknownNamesGiveNothing) {
    for (const char* name : {"", "logo", "xNEW", "xnew ", "logo64", "foot"})
        EXPECT_TRUE(FindResource(name).empty()) << '"' << name << '"';
    EXPECT_TRUE(FindResourceImages("").empty());
    EXPECT_TRUE(FindResourceImages("nothing").empty());
}

TEST(EmbeddedResources, LogoHasFourImagesLargestFirst) {
    const auto images = FindResourceImages("logo");
    ASSERT_EQ(images.size(), 4u);
    const std::uint32_t sizes[] = {48, 32, 24, 16};
    for (std::size_t i = 0; i < images.size(); ++i)
        ExpectPng(images[i], sizes[i], "logo #" + std::to_string(i));
    const auto single = FindResourceImages("xnext");
    ASSERT_EQ(single.size(), 1u);
    ExpectPng(single[0], 16, "xnext");
}

TEST(EmbeddedResources, ListIsSortedAndHoldsOnlyKnownIcons) {
    const auto all = AllResources();
    EXPECT_EQ(all.size(), std::size(kIcons));
    for (std::size_t i = 1; i < all.size(); ++i) EXPECT_LT(all[i - 1].name, all[i].name);
}

// How well an icon's shape reads on a window of that colour: of the pixels along its edge, the
// share that have, within kEdgeDepth pixels inside the icon, one that differs from the window
// by a clear step in some colour.
double EdgeReading(const QImage& icon, QColor window) {
    QImage shown(icon.size(), QImage::Format_RGB32);
    shown.fill(window);
    {
        QPainter painter(&shown);
        painter.drawImage(0, 0, icon);
    }
    const auto inside = [&icon](int x, int y) {
        return icon.rect().contains(x, y) && qAlpha(icon.pixel(x, y)) >= 128;
    };
    const auto standsOut = [&shown, window](int x, int y) {
        const QRgb p = shown.pixel(x, y);
        return std::max({std::abs(qRed(p) - window.red()), std::abs(qGreen(p) - window.green()),
                         std::abs(qBlue(p) - window.blue())}) >= kClearStep;
    };
    int edge = 0;
    int reading = 0;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            if (!inside(x, y)) continue;
            if (inside(x - 1, y) && inside(x + 1, y) && inside(x, y - 1) && inside(x, y + 1))
                continue;
            ++edge;
            bool read = false;
            for (int dy = -kEdgeDepth; dy <= kEdgeDepth && !read; ++dy) {
                for (int dx = -kEdgeDepth; dx <= kEdgeDepth && !read; ++dx)
                    read = inside(x + dx, y + dy) && standsOut(x + dx, y + dy);
            }
            if (read) ++reading;
        }
    }
    return edge == 0 ? 0.0 : static_cast<double>(reading) / edge;
}

TEST(EmbeddedResources, EveryToolbarIconReadsOnLightAndDarkWindows) {
    // Light and dark desktops' window colours, white and black.
    const QColor windows[] = {QColor(239, 239, 239), QColor(53, 53, 53), QColor(42, 46, 50),
                              QColor(255, 255, 255), QColor(0, 0, 0)};
    for (const IconCase& icon : kIcons) {
        if (icon.name[0] != 'x') continue;
        const std::span<const std::uint8_t> png = FindResource(icon.name);
        const QImage image = QImage::fromData(png.data(), static_cast<int>(png.size()), "PNG")
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull()) << icon.name;
        for (const QColor& window : windows) {
            EXPECT_GE(EdgeReading(image, window), kReadingShare)
                << icon.name << " on " << window.name().toStdString();
        }
    }
}

}  // namespace
