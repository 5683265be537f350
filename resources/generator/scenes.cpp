// The sample pictures: a pool floor for the demo, and the viewer's default and extra pictures.
#include "scenes.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

#include "painting.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The 32-bit format is what lets AddCaustics and the pixel loops read a scan line as QRgb. A new
// QImage holds undefined pixels, so the fill comes before any painting.
QImage NewImage(int w, int h, const QColor& fill) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(fill);
    return image;
}

// Square tiles with grout lines, each tile's colour varied a little around `base`.
void DrawTiles(QPainter& p, QRectF area, double size, const QColor& base, const QColor& grout,
               Rng& rng) {
    p.save();
    p.setClipRect(area);
    p.fillRect(area, grout);
    p.setPen(Qt::NoPen);
    // The last row or column may run past the area and is cut by the clip: a height of 150 with
    // size 20 takes eight rows, the eighth half visible.
    for (double y = area.top(); y < area.bottom(); y += size) {
        for (double x = area.left(); x < area.right(); x += size) {
            QColor c = base.lighter(rng.Int(88, 112));
            QLinearGradient g(x, y, x + size, y + size);
            g.setColorAt(0, c.lighter(112));
            g.setColorAt(1, c.darker(108));
            p.setBrush(g);
            p.drawRoundedRect(QRectF(x + 1.5, y + 1.5, size - 3, size - 3), 1.5, 1.5);
        }
    }
    p.restore();
}

// Picks a stone and then varies its brightness, using two numbers from rng. The index range 0 to 6
// has to follow the length of kStones; a lighter() factor below 100 darkens.
QColor PebbleColour(Rng& rng) {
    static const QColor kStones[] = {
        QColor(150, 140, 125), QColor(110, 105, 100), QColor(185, 170, 145), QColor(120, 95, 80),
        QColor(90, 95, 105),   QColor(200, 195, 185), QColor(160, 120, 90)};
    return kStones[rng.Int(0, 6)].lighter(rng.Int(85, 115));
}

// Only the centres are held inside the area, so a stone may reach about maxR beyond it. Later
// stones cover earlier ones.
void ScatterPebbles(QPainter& p, QRectF area, int count, double minR, double maxR, Rng& rng) {
    for (int i = 0; i < count; ++i) {
        const double rx = rng.Uniform(minR, maxR);
        const double ry = rx * rng.Uniform(0.55, 0.95);
        DrawPebble(
            p,
            QPointF(rng.Uniform(area.left(), area.right()), rng.Uniform(area.top(), area.bottom())),
            rx, ry, rng.Uniform(0, 180), PebbleColour(rng));
    }
}

// The bright net of light that the sun draws through a moving surface: pixels where two
// wandering wave patterns cross zero together are brightened.
void AddCaustics(QImage& image, QRect area, double scale, double strength) {
    // QRect::bottom() and right() name the last row and column inside, hence the <=: height 150
    // from 0 covers rows 0 to 149. The area must lie within the image.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const double u = x / scale, v = y / scale;
            const double a = std::sin(u * 1.3 + 1.7 * std::sin(v * 0.9)) +
                             std::sin(v * 1.1 + 1.9 * std::sin(u * 0.7 + 1.0));
            const double b = std::sin((u + v) * 0.8 + 1.5 * std::sin(u * 0.5 - v * 0.6));
            // Each pattern alone already gives a line, fading to nothing at |a| of about 0.45 or
            // |b| of about 0.33; where both are 0 the sum is 1.6. Squaring narrows the lines: with
            // strength 45 pattern a alone adds 45, b alone 16 and both together 115.
            const double line = std::max(0.0, 1.0 - std::abs(a) * 2.2) +
                                std::max(0.0, 1.0 - std::abs(b) * 3.0) * 0.6;
            const int add = static_cast<int>(strength * line * line);
            const QRgb p = row[x];
            row[x] = qRgb(std::min(255, qRed(p) + add), std::min(255, qGreen(p) + add),
                          std::min(255, qBlue(p) + add * 9 / 10));
        }
    }
}

// Qt counts arc angles counter-clockwise, so the rim runs from 200 degrees over the top to -20.
// The fan starts and closes at the hinge point, 0.35 r below the centre, where the ribs meet as
// well.
void DrawShell(QPainter& p, QPointF at, double r, double angle, const QColor& colour) {
    p.save();
    p.translate(at);
    p.rotate(angle);
    QPainterPath fan;
    fan.moveTo(0, r * 0.35);
    fan.arcTo(QRectF(-r, -r, 2 * r, 2 * r), 200, -220);
    fan.closeSubpath();
    p.setPen(QPen(colour.darker(160), 1.2));
    p.setBrush(colour);
    p.drawPath(fan);
    for (int k = 0; k <= 8; ++k) {
        // Nine ribs spread over the same 220 degrees, 27.5 apart; k 4 gives 90, straight up. The
        // sine is negated because y points down.
        const double a = (200.0 - 220.0 * k / 8.0) * kPi / 180.0;
        p.drawLine(QPointF(0, r * 0.35), QPointF(r * 0.92 * std::cos(a), -r * 0.92 * std::sin(a)));
    }
    p.restore();
}

// Ten corners 36 degrees apart alternate between r and 0.42 r, which makes five arms. Angle 0
// points the first arm up, and larger angles turn it clockwise. Unlike DrawShell this doesn't save
// the painter, so its pen and brush stay changed for the next shape.
void DrawStarfish(QPainter& p, QPointF at, double r, double angle, const QColor& colour) {
    QPolygonF star;
    for (int k = 0; k < 10; ++k) {
        const double a = (angle + k * 36.0) * kPi / 180.0;
        const double rr = k % 2 == 0 ? r : r * 0.42;
        star << QPointF(at.x() + rr * std::sin(a), at.y() - rr * std::cos(a));
    }
    p.setPen(QPen(colour.darker(150), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPolygon(star);
    p.setPen(Qt::NoPen);
    p.setBrush(colour.lighter(150));
    for (int k = 0; k < 5; ++k) {
        const double a = (angle + k * 72.0) * kPi / 180.0;
        for (double d = 0.2; d < 0.85; d += 0.17)
            p.drawEllipse(QPointF(at.x() + r * d * std::sin(a), at.y() - r * d * std::cos(a)),
                          r * 0.05, r * 0.05);
    }
}

}  // namespace

// Everything is painted back to front from one rng. A change in how many numbers one step takes
// therefore shifts the random shapes of the steps after it.
QImage MakePoolFloor() {
    Rng rng(1);
    QImage image = NewImage(500, 220, QColor(40, 150, 180));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawTiles(p, QRectF(0, 0, 500, 150), 20, QColor(70, 175, 200), QColor(225, 235, 235), rng);
    // A band of dark tiles along the pool wall, lettered.
    DrawTiles(p, QRectF(0, 20, 500, 40), 20, QColor(20, 60, 120), QColor(225, 235, 235), rng);
    // Letters 26 high from y 27 stay inside the band from 20 to 60, even with the pen's 2 extra
    // pixels. At 22.3 per character the second text ends near 491, within the width of 500.
    DrawStrokeText(p, QPointF(18, 27), 26, "PLASHWELL", QColor(250, 250, 240), 4.0);
    DrawStrokeText(p, QPointF(380, 27), 26, "1.2 m", QColor(250, 210, 60), 4.0);
    // Diagonal checks of a mosaic stripe.
    for (int x = 0; x < 500; x += 10) {
        p.fillRect(QRectF(x, 100, 10, 10),
                   (x / 10) % 2 ? QColor(240, 200, 70) : QColor(30, 70, 130));
        p.fillRect(QRectF(x, 110, 10, 10),
                   (x / 10) % 2 ? QColor(30, 70, 130) : QColor(240, 200, 70));
    }
    // The gravel bed at the bottom.
    p.fillRect(QRectF(0, 150, 500, 70), QColor(170, 155, 120));
    QLinearGradient edge(0, 146, 0, 158);
    edge.setColorAt(0, QColor(0, 0, 0, 0));
    edge.setColorAt(1, QColor(0, 0, 0, 90));
    p.fillRect(QRectF(0, 146, 500, 12), edge);
    // The area reaches past the left, right and lower edges, so the gravel is cut by the picture
    // rather than ending short of it. The larger stones come second and lie on the smaller.
    ScatterPebbles(p, QRectF(-5, 150, 510, 75), 170, 4, 11, rng);
    ScatterPebbles(p, QRectF(0, 160, 500, 60), 25, 10, 17, rng);
    DrawFootprint(p, QPointF(150, 90), 70, 12, true, QColor(15, 70, 95, 150));
    DrawFootprint(p, QPointF(205, 70), 70, 18, false, QColor(15, 70, 95, 150));
    // The painter ends before AddCaustics writes to the pixels directly. Coming last, the light
    // falls on the tiles, lettering and footprints alike, while the gravel from row 150 down stays
    // as painted.
    p.end();
    AddCaustics(image, QRect(0, 0, 500, 150), 9.0, 45);
    return image;
}

QImage MakeSandyShallows() {
    Rng rng(2);
    const int w = 800, h = 600;
    QImage image = NewImage(w, h, QColor(0, 0, 0));
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Ripple marks in the sand: bands that wander a little.
            const double band =
                std::sin((y + 14 * std::sin(x / 57.0) + 6 * std::sin(x / 13.0)) / 9.0);
            // Stays between 0.88 and 1.12, so a channel can't go negative and only the upper end
            // needs a limit.
            const double shade = 1.0 + 0.07 * band + 0.05 * std::sin(x / 210.0 + y / 160.0);
            const QColor c = Mix(QColor(200, 178, 130), QColor(120, 170, 165), y / 900.0);
            row[x] = qRgb(std::min(255, static_cast<int>(c.red() * shade)),
                          std::min(255, static_cast<int>(c.green() * shade)),
                          std::min(255, static_cast<int>(c.blue() * shade)));
        }
    }
    // Grain goes in before the painter opens, so it roughens the sand alone and the objects
    // painted later stay smooth.
    AddGrain(image, rng, 9);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A trail of footprints from the lower left to the upper right.
    for (int k = 0; k < 7; ++k) {
        // The feet step 22 to either side of a line that runs from (120, 540) to (680, 70): k 0
        // lands at (98, 540), k 6 at (658, 70). That line heads about 50 degrees right of upward,
        // which is the angle passed below, so moving its ends means changing the angle.
        const double t = k / 6.0;
        const QPointF at(120 + 560 * t + (k % 2 ? 22 : -22), 540 - 470 * t);
        DrawFootprint(p, at, 62, 50, k % 2 == 0, QColor(95, 80, 55, 110));
    }
    // Clusters of pebbles, shells and starfish.
    const QPointF clusters[] = {{150, 170}, {610, 430}, {380, 300}, {90, 480}, {720, 130}};
    for (const QPointF& c : clusters)
        ScatterPebbles(p, QRectF(c.x() - 70, c.y() - 45, 140, 90), 28, 5, 16, rng);
    DrawShell(p, QPointF(300, 500), 22, -20, QColor(240, 205, 175));
    DrawShell(p, QPointF(520, 220), 18, 35, QColor(250, 230, 210));
    DrawShell(p, QPointF(690, 560), 26, 10, QColor(230, 170, 140));
    DrawStarfish(p, QPointF(470, 400), 44, 12, QColor(230, 110, 60));
    DrawStarfish(p, QPointF(250, 110), 30, -18, QColor(200, 80, 95));
    DrawStrokeText(p, QPointF(40, 40), 30, "PLASHWELL", QColor(120, 95, 60, 160), 4.5);
    p.end();
    AddCaustics(image, image.rect(), 14.0, 55);
    return image;
}

QImage MakeMosaic() {
    const int w = 640, h = 480, cell = 8;
    QImage image = NewImage(w, h, QColor(70, 60, 50));
    QPainter p(&image);
    Rng rng(3);
    const QColor cream(235, 225, 200), terracotta(180, 80, 50), black(35, 30, 30),
        ochre(215, 160, 60), slate(70, 100, 120);
    for (int gy = 0; gy < h / cell; ++gy) {
        for (int gx = 0; gx < w / cell; ++gx) {
            // Distance is measured in cells from the middle of the 80 by 60 grid; the 0.5 takes
            // each cell's centre, so columns 39 and 40 give -0.5 and 0.5.
            const double cx = gx + 0.5 - w / cell / 2.0, cy = gy + 0.5 - h / cell / 2.0;
            const double r = std::hypot(cx, cy);
            const double a = std::atan2(cy, cx);
            QColor c = cream;
            const bool border = gx < 3 || gy < 3 || gx >= w / cell - 3 || gy >= h / cell - 3;
            const bool meander = gx < 7 || gy < 7 || gx >= w / cell - 7 || gy >= h / cell - 7;
            // The frame is tested first and wins over the rings. It leaves 23 cells above and
            // below the middle, while the rings go out to 25.5, so the outer ones are cut there.
            if (border) {
                c = black;
            } else if (meander) {
                // A key pattern: a stepped band with period 4 cells.
                const int u = (gx + gy) % 8, v = std::abs(gx - gy) % 8;
                c = (u < 2 || v < 2) ? terracotta : cream;
            } else if (r < 6) {
                c = (std::cos(8 * a) * 6 > r - 2) ? ochre : terracotta;
            } else if (r < 8) {
                c = black;
            } else if (r < 16) {
                c = std::sin(12 * a + r * 0.6) > 0.2 ? slate : cream;
            } else if (r < 17.5) {
                c = terracotta;
            } else if (r < 24) {
                const double petal = std::cos(6 * a);
                // Six petals that widen outwards, as the threshold falls from 0.5 at r 17.5 to 0
                // at r 24: from a third of the ring to half.
                c = petal > 0.5 - (r - 17.5) / 13 ? ochre : cream;
            } else if (r < 25.5) {
                c = black;
            } else {
                c = ((gx / 4 + gy / 4) % 2) ? cream : QColor(215, 200, 170);
            }
            // Starting one pixel in leaves a joint of one pixel in the background colour. Every
            // cell takes one number whatever its colour, so recolouring the pattern leaves the
            // brightness variation unchanged.
            p.fillRect(QRect(gx * cell + 1, gy * cell + 1, cell - 1, cell - 1),
                       c.lighter(rng.Int(90, 110)));
        }
    }
    return image;
}

QImage MakeLilyPond() {
    Rng rng(4);
    const int w = 1280, h = 720;
    QImage image = NewImage(w, h, QColor(25, 70, 75));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Reflections of the sky as a few soft, flat bands keep the file small.
    for (int k = 0; k < 6; ++k) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(60, 120, 125, 40));
        p.drawEllipse(QPointF(rng.Uniform(0, w), rng.Uniform(0, h)), rng.Uniform(150, 380),
                      rng.Uniform(30, 80));
    }
    for (int k = 0; k < 26; ++k) {
        const QPointF at(rng.Uniform(-40, w + 40), rng.Uniform(-40, h + 40));
        const double r = rng.Uniform(45, 110), gap = rng.Uniform(0, 360);
        QPainterPath pad;
        pad.moveTo(at);
        // The arc covers 332 degrees and leaves a notch of 28 centred on gap.
        pad.arcTo(QRectF(at.x() - r, at.y() - r, 2 * r, 2 * r), gap + 14, 332);
        pad.closeSubpath();
        const QColor green = QColor(60, 140, 55).lighter(rng.Int(80, 125));
        p.setPen(QPen(green.darker(170), 2.0));
        p.setBrush(green);
        p.drawPath(pad);
        p.setPen(QPen(green.darker(125), 1.5));
        // Eight veins divide the 332 degrees into nine parts; v 0 and v 9 are left out since they
        // would fall on the edges of the notch.
        for (int v = 1; v < 9; ++v) {
            const double a = (gap + 14 + 332.0 * v / 9) * kPi / 180.0;
            p.drawLine(at, QPointF(at.x() + 0.9 * r * std::cos(a), at.y() - 0.9 * r * std::sin(a)));
        }
    }
    for (int k = 0; k < 7; ++k) {
        const QPointF at(rng.Uniform(80, w - 80), rng.Uniform(80, h - 80));
        const double r = rng.Uniform(26, 42);
        for (int ring = 0; ring < 2; ++ring) {
            for (int n = 0; n < 8; ++n) {
                p.save();
                p.translate(at);
                // Petals stand 45 degrees apart, and the second, shorter ring is turned by half
                // that to fill the gaps. Each ellipse ends at the origin, so the rotation swings
                // it round the flower's centre.
                p.rotate(n * 45.0 + ring * 22.5);
                p.setPen(QPen(QColor(170, 60, 110), 1.2));
                p.setBrush(ring == 0 ? QColor(245, 160, 195) : QColor(255, 215, 230));
                const double len = ring == 0 ? r : r * 0.7;
                p.drawEllipse(QRectF(-len * 0.22, -len, len * 0.44, len));
                p.restore();
            }
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 210, 60));
        p.drawEllipse(at, r * 0.18, r * 0.18);
    }
    return image;
}

QImage MakeKoi() {
    const int w = 320, h = 240;
    QImage image = NewImage(w, h, QColor(30, 90, 140));
    QPainter p(&image);  // no antialiasing: flat colours suit a 256-colour picture
    Rng rng(5);
    p.setPen(Qt::NoPen);
    for (int k = 0; k < 14; ++k) {
        p.setBrush(k % 2 ? QColor(40, 105, 155) : QColor(25, 80, 125));
        p.drawEllipse(QPointF(rng.Uniform(0, w), rng.Uniform(0, h)), rng.Uniform(20, 60),
                      rng.Uniform(8, 20));
    }
    struct Fish {
        QPointF at;
        double angle;
        QColor body;
        QColor spots;
    };
    const Fish fish[] = {{{110, 90}, 30, QColor(240, 120, 30), QColor(250, 250, 245)},
                         {{220, 160}, 200, QColor(250, 250, 245), QColor(220, 40, 30)},
                         {{240, 60}, 120, QColor(250, 190, 40), QColor(30, 30, 30)}};
    // Each fish is described facing right round the origin, and the transform places it. Tail and
    // fins come first so the body hides their inner ends; spots and eyes follow on top.
    for (const Fish& f : fish) {
        p.save();
        p.translate(f.at);
        p.rotate(f.angle);
        p.setBrush(f.body.darker(120));
        p.drawPolygon(
            QPolygonF({QPointF(-38, 0), QPointF(-58, -14), QPointF(-52, 0), QPointF(-58, 14)}));
        p.drawPolygon(QPolygonF({QPointF(0, 8), QPointF(-10, 22), QPointF(-14, 8)}));
        p.drawPolygon(QPolygonF({QPointF(0, -8), QPointF(-10, -22), QPointF(-14, -8)}));
        p.setBrush(f.body);
        p.drawEllipse(QRectF(-42, -11, 78, 22));
        p.setBrush(f.spots);
        p.drawEllipse(QRectF(-12, -8, 18, 10));
        p.drawEllipse(QRectF(8, -2, 14, 9));
        p.drawEllipse(QRectF(-30, -3, 12, 7));
        p.setBrush(QColor(20, 20, 20));
        p.drawEllipse(QRectF(26, -6, 3, 3));
        p.drawEllipse(QRectF(26, 3, 3, 3));
        p.restore();
    }
    p.setBrush(QColor(70, 150, 60));
    // drawPie counts in sixteenths of a degree, hence the factor 16. A span of 320 leaves a notch
    // of 40, and both pads hang over the picture's edge.
    p.drawPie(QRectF(-30, 170, 110, 110), 30 * 16, 320 * 16);
    p.drawPie(QRectF(250, -40, 100, 100), 250 * 16, 320 * 16);
    p.setBrush(QColor(245, 160, 195));
    p.drawEllipse(QPointF(30, 215), 12, 12);
    p.setBrush(QColor(250, 210, 60));
    p.drawEllipse(QPointF(30, 215), 4, 4);
    return image;
}

QImage MakeLighthouse() {
    Rng rng(6);
    const int w = 600, h = 900;
    QImage image = NewImage(w, h, QColor(0, 0, 0));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The horizon is at y 560, and sky, sea, waves and the sun's path each depend on it through
    // numbers of their own; moving it means changing them together.
    QLinearGradient sky(0, 0, 0, 560);
    sky.setColorAt(0, QColor(40, 80, 160));
    sky.setColorAt(0.7, QColor(240, 170, 110));
    sky.setColorAt(1, QColor(250, 215, 150));
    p.fillRect(QRect(0, 0, w, 560), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 190));
    p.drawEllipse(QPointF(150, 470), 55, 55);
    for (int k = 0; k < 5; ++k) {
        p.setBrush(QColor(255, 255, 255, 150));
        const QPointF c(rng.Uniform(0, w), rng.Uniform(60, 300));
        for (int b = 0; b < 4; ++b) p.drawEllipse(c + QPointF(b * 28 - 40, (b % 2) * -10), 34, 18);
    }
    QLinearGradient sea(0, 560, 0, h);
    sea.setColorAt(0, QColor(40, 90, 130));
    sea.setColorAt(1, QColor(15, 45, 70));
    p.fillRect(QRect(0, 560, w, h - 560), sea);
    for (int k = 0; k < 90; ++k) {
        const double y = rng.Uniform(565, h);
        // Waves get longer and thicker towards the viewer: the pen grows from about 1 near the
        // horizon to 2.9 at the bottom.
        const double len = 10 + (y - 560) * 0.15 * rng.Uniform(0.5, 1.5);
        p.setPen(QPen(QColor(250, 220, 170, 120), 1.0 + (y - 560) / 180));
        const double x = rng.Uniform(0, w);
        p.drawLine(QPointF(x, y), QPointF(x + len, y));
    }
    // The sun's path on the water.
    for (int k = 0; k < 40; ++k) {
        const double y = 565 + k * 8.0;
        p.setPen(QPen(QColor(255, 235, 170, 180), 2.5));
        const double half = 10 + k * 1.5 * rng.Uniform(0.6, 1.2);
        p.drawLine(QPointF(150 - half, y), QPointF(150 + half, y));
    }
    // Rocks and the tower.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(55, 50, 50));
    p.drawPolygon(
        QPolygonF({QPointF(260, 720), QPointF(300, 610), QPointF(380, 585), QPointF(470, 600),
                   QPointF(560, 650), QPointF(600, 700), QPointF(600, 760), QPointF(240, 760)}));
    p.setBrush(QColor(80, 72, 70));
    p.drawPolygon(
        QPolygonF({QPointF(300, 640), QPointF(340, 600), QPointF(420, 595), QPointF(460, 640)}));
    const double baseY = 610, topY = 250, baseHalf = 52, topHalf = 32, cx = 400;
    // Each band's upper edge is computed as the next one's lower edge, so no gap opens. Band 0
    // goes from y 610 to 550 while the half width falls from 52 to 48.7; even bands are red, so
    // the top one is white.
    for (int band = 0; band < 6; ++band) {
        const double y0 = baseY - (baseY - topY) * band / 6,
                     y1 = baseY - (baseY - topY) * (band + 1) / 6;
        const double h0 = baseHalf + (topHalf - baseHalf) * band / 6,
                     h1 = baseHalf + (topHalf - baseHalf) * (band + 1) / 6;
        p.setBrush(band % 2 ? QColor(245, 240, 230) : QColor(200, 40, 40));
        p.drawPolygon(QPolygonF({QPointF(cx - h0, y0), QPointF(cx + h0, y0), QPointF(cx + h1, y1),
                                 QPointF(cx - h1, y1)}));
    }
    p.setBrush(QColor(0, 0, 0, 50));
    p.drawPolygon(QPolygonF({QPointF(cx + 12, baseY), QPointF(cx + baseHalf, baseY),
                             QPointF(cx + topHalf, topY), QPointF(cx + 8, topY)}));
    p.setBrush(QColor(40, 40, 45));
    // The gallery overlaps the tower's top by 2 pixels and carries the lantern, whose lower edge
    // is at topY - 8.
    p.drawRect(QRectF(cx - 44, topY - 8, 88, 10));
    p.setBrush(QColor(255, 240, 150));
    p.drawRect(QRectF(cx - 24, topY - 52, 48, 44));
    p.setPen(QPen(QColor(40, 40, 45), 3));
    for (int k = -1; k <= 1; ++k)
        p.drawLine(QPointF(cx + k * 12, topY - 52), QPointF(cx + k * 12, topY - 8));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 40, 45));
    p.drawPolygon(QPolygonF(
        {QPointF(cx - 32, topY - 52), QPointF(cx + 32, topY - 52), QPointF(cx, topY - 88)}));
    p.setBrush(QColor(255, 250, 200, 70));
    p.drawPolygon(
        QPolygonF({QPointF(cx - 20, topY - 30), QPointF(0, topY - 110), QPointF(0, topY + 40)}));
    // Gulls.
    p.setPen(QPen(QColor(40, 40, 50), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 6; ++k) {
        const QPointF c(rng.Uniform(60, 560), rng.Uniform(120, 380));
        const double s = rng.Uniform(7, 14);
        QPainterPath gull;
        // Two curves meet at c, and their control points above the tips give the raised wings; the
        // span is 2 s.
        gull.moveTo(c + QPointF(-s, -s * 0.3));
        gull.quadTo(c + QPointF(-s * 0.5, -s * 0.7), c);
        gull.quadTo(c + QPointF(s * 0.5, -s * 0.7), c + QPointF(s, -s * 0.3));
        p.drawPath(gull);
    }
    return image;
}
