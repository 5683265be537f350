// The ring's three drawings and their comparison. The ideal ring takes each device pixel's height
// from the field at the pixel's centre and draws it by the ordinary render's rule at twice the
// logical side: sample x = W'\2 + a (x - W'\2) / Refract, floored, a = 2 Disturb - height.
#include "tests/support/ring_sharpness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/device_render.h"
#include "engine/ripple_field.h"

namespace {

// A picture of fine detail at every angle, so that a ring's refraction shows everywhere: waves of
// 7 to 31 device pixels in each channel.
std::uint32_t DevicePictureAt(int x, int y) {
    const auto wave = [&](double period, double angle, double phase) {
        const double along = x * std::cos(angle) + y * std::sin(angle);
        return 0.5 + 0.5 * std::sin(2 * M_PI * along / period + phase);
    };
    const auto level = [](double v) {
        return static_cast<std::uint32_t>(std::clamp(std::lround(v * 255), 0L, 255L));
    };
    const std::uint32_t r = level(0.6 * wave(11, 0.3, 0) + 0.4 * wave(29, 2.1, 1));
    const std::uint32_t g = level(0.5 * wave(7, 1.2, 2) + 0.5 * wave(19, 2.7, 0.5));
    const std::uint32_t b = level(0.7 * wave(13, 0.8, 1.5) + 0.3 * wave(31, 1.9, 3));
    return (r << 16) | (g << 8) | b;
}

// Colour planes of a device-size image, in levels.
struct Planes {
    int w = 0, h = 0;
    std::array<std::vector<double>, 3> c;
    Planes(int width, int height) : w(width), h(height) {
        for (auto& p : c) p.assign(static_cast<std::size_t>(w) * h, 0);
    }
    void Set(int x, int y, std::uint32_t pixel) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        c[0][i] = (pixel >> 16) & 255;
        c[1][i] = (pixel >> 8) & 255;
        c[2][i] = pixel & 255;
    }
};

// A Gaussian blur of one device pixel's deviation, edges held.
void Blur(Planes& p) {
    std::array<double, 7> k{};
    double sum = 0;
    for (int i = -3; i <= 3; ++i)
        sum += k[static_cast<std::size_t>(i + 3)] = std::exp(-0.5 * i * i);
    for (double& v : k) v /= sum;
    std::vector<double> t(static_cast<std::size_t>(p.w) * p.h);
    for (auto& plane : p.c) {
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                double v = 0;
                for (int i = -3; i <= 3; ++i)
                    v += k[static_cast<std::size_t>(i + 3)] *
                         plane[static_cast<std::size_t>(y) * p.w + std::clamp(x + i, 0, p.w - 1)];
                t[static_cast<std::size_t>(y) * p.w + x] = v;
            }
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                double v = 0;
                for (int i = -3; i <= 3; ++i)
                    v += k[static_cast<std::size_t>(i + 3)] *
                         t[static_cast<std::size_t>(std::clamp(y + i, 0, p.h - 1)) * p.w + x];
                plane[static_cast<std::size_t>(y) * p.w + x] = v;
            }
    }
}

double Psnr(const Planes& a, const Planes& b, const std::vector<bool>& within) {
    double squares = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < within.size(); ++i) {
        if (!within[i]) continue;
        for (std::size_t k = 0; k < 3; ++k) squares += std::pow(a.c[k][i] - b.c[k][i], 2);
        n += 3;
    }
    if (n == 0 || squares == 0) return 99;
    return 10 * std::log10(255.0 * 255.0 / (squares / static_cast<double>(n)));
}

// Weights of the four cells around t in [0, 1) from the second one.
std::array<double, 4> Weights(double t, RingHeights kind) {
    if (kind == RingHeights::Bilinear) return {0, 1 - t, t, 0};
    const double t2 = t * t, t3 = t2 * t;
    return {(-t3 + 2 * t2 - t) / 2, (3 * t3 - 5 * t2 + 2) / 2, (-3 * t3 + 4 * t2 + t) / 2,
            (t3 - t2) / 2};
}

}  // namespace

RingSharpness MeasureRingSharpness(int w, int h, int steps, RingHeights heights) {
    const int dw = 2 * w, dh = 2 * h;
    PixelSnapshot deviceBg = PixelSnapshot::Make(dw, dh);
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            deviceBg.Pixels()[static_cast<std::size_t>(y) * dw + x] = DevicePictureAt(x, y);
    // The logical picture is the device one scaled down once, each pixel the mean of its four.
    PixelSnapshot bg = PixelSnapshot::Make(w, h);
    PixelSnapshot out = PixelSnapshot::Make(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t pixel = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                std::uint32_t s = 2;
                for (int j = 0; j < 4; ++j)
                    s += (deviceBg.Pixels()[static_cast<std::size_t>(2 * y + j / 2) * dw + 2 * x +
                                            j % 2] >>
                          shift) &
                         255;
                pixel |= (s / 4) << shift;
            }
            bg.Pixels()[static_cast<std::size_t>(y) * w + x] = pixel;
        }
    RippleField field;
    field.DisplayW = w;
    field.DisplayH = h;
    ResetField(field, bg, out);
    const RippleParams params = kDefaultRippleParams;
    Splash(field, w / 2, h / 2, 3, 500);
    for (int i = 0; i < steps; ++i) StepField(field, params, kViewerStep);

    const auto height = [&](int x, int y) {
        x = std::clamp(x, 0, w - 1);
        y = std::clamp(y, 0, h - 1);
        return static_cast<double>(field.Heights[static_cast<std::size_t>(
            field.PrevOff + static_cast<std::ptrdiff_t>(y) * w + x)]);
    };

    DeviceGrid grid;
    ResetDeviceGrid(grid, w, h, dw, dh);
    PixelSnapshot deviceOut = PixelSnapshot::Make(dw, dh);
    const CellRect whole{0, 0, w, h};
    RenderDevice(field, params, kViewerStep, grid, deviceBg.Pixels(), deviceOut.Pixels(),
                 {&whole, 1}, 0);

    Planes ideal(dw, dh), device(dw, dh), doubled(dw, dh);
    std::vector<bool> within(static_cast<std::size_t>(dw) * dh, false);
    const double r = params.Refract;
    const int cx = dw / 2, cy = dh / 2;
    for (int y = 0; y < dh; ++y) {
        // The pixel's centre among the cells, from the centre of cell 0.
        const double fy = (y + 0.5) / 2 - 0.5;
        const int y0 = static_cast<int>(std::floor(fy));
        const std::array<double, 4> wy = Weights(fy - y0, heights);
        for (int x = 0; x < dw; ++x) {
            const double fx = (x + 0.5) / 2 - 0.5;
            const int x0 = static_cast<int>(std::floor(fx));
            const std::array<double, 4> wx = Weights(fx - x0, heights);
            double v = 0;
            bool live = false;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const double c = height(x0 - 1 + i, y0 - 1 + j);
                    v += wx[static_cast<std::size_t>(i)] * wy[static_cast<std::size_t>(j)] * c;
                    live = live || c != 0;
                }
            const double a = 2.0 * params.Disturb - v;
            const auto sx = std::clamp(static_cast<long>(std::floor(cx + a * (x - cx) / r)), 0L,
                                       static_cast<long>(dw - 1));
            const auto sy = std::clamp(static_cast<long>(std::floor(cy + a * (y - cy) / r)), 0L,
                                       static_cast<long>(dh - 1));
            const std::size_t i = static_cast<std::size_t>(y) * dw + x;
            ideal.Set(x, y, deviceBg.Pixels()[static_cast<std::size_t>(sy) * dw + sx]);
            device.Set(x, y, deviceOut.Pixels()[i]);
            doubled.Set(x, y, out.Pixels()[static_cast<std::size_t>(y / 2) * w + x / 2]);
            within[i] = live;
        }
    }
    Blur(ideal);
    Blur(device);
    Blur(doubled);
    return {Psnr(device, ideal, within), Psnr(doubled, ideal, within)};
}
