// Shared helpers of the picture generator: a seeded random source that gives the same numbers
// on every machine, and lettering drawn from strokes so that no installed font is involved.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>

#include <cstdint>

// xorshift64*: fixed seeds give the same sequence everywhere, unlike the standard
// distributions, whose results differ between libraries.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed * 2685821657736338717ull + 1) {}
    std::uint64_t Next() {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 2685821657736338717ull;
    }
    // Uniform in [lo, hi).
    double Uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(Next() >> 11) / 9007199254740992.0;
    }
    int Int(int lo, int hi) {
        return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1));
    }

  private:
    std::uint64_t state_;
};

// Draws text in a stroke font on a grid 4 units wide and 6 high per letter, scaled so that a
// letter is `height` pixels high. Only capitals, digits, blank, '.', '-' and 'm' are known.
void DrawStrokeText(QPainter& painter, QPointF origin, double height, const QString& text,
                    const QColor& colour, double penWidth);
double StrokeTextWidth(double height, const QString& text);

// Mixes two colours; t 0 gives a, 1 gives b.
QColor Mix(const QColor& a, const QColor& b, double t);
// Adds per-pixel brightness noise of the given amplitude, for grain that JPEG keeps small.
void AddGrain(QImage& image, Rng& rng, int amplitude);
// A pebble: a rotated ellipse with a lit top-left and a soft shadow.
void DrawPebble(QPainter& painter, QPointF centre, double rx, double ry, double angle,
                const QColor& colour);
// A bare footprint (sole and five toes), pointing up for angle 0, `length` pixels long.
void DrawFootprint(QPainter& painter, QPointF centre, double length, double angle, bool left,
                   const QColor& colour);

// Writes an image as a GIF of at most 256 colours (the image's own colours when it has that
// few, else a fixed colour cube). Qt reads GIF but does not write it.
bool WriteGif(const QImage& image, const QString& path);
