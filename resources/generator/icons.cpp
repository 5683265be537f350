// The window icon and the toolbar icons: simple glyphs in one style (dark outline, flat fills),
// painted at four times the size and scaled down for smooth edges; the toolbar's with a light
// rim, so that they read on dark windows too.
#include "icons.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Paints icons from vector glyphs and returns them as named images. MakeIcons drives the work:
// Paint runs a glyph on a large canvas, Shrunk reduces the result, and toolbar glyphs get a Halo
// laid under them in between. Glyphs draw in units of a 24 x 24 grid, so the same drawing code
// serves different pixel sizes. The logo is kept as a list of shapes instead, which Logo paints
// and other code can read through LogoShapes.
const QColor kOutline(30, 55, 85);
constexpr double kLine = 1.5;

using Glyph = std::function<void(QPainter&)>;

// A light rim around every toolbar glyph: the dark outline reads on a light window, the rim
// on a dark one, whatever the desktop's colours.
const QColor kHalo(250, 252, 255, 235);
constexpr double kHaloWidth = 1.1;  // grid units beyond the glyph's edge

// The glyph draws on a 24 x 24 grid whatever the icon's size.
QImage Paint(int big, const Glyph& glyph) {
    QImage image(big, big, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and glyphs leave much of the canvas untouched.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // An icon of 24 pixels has a canvas of 96, so one grid unit is 4 canvas pixels; pen widths
    // scale along with the shapes.
    p.scale(big / 24.0, big / 24.0);
    glyph(p);
    return image;
}

// The halo colour wherever the glyph's coverage reaches within `radius` pixels, as strong as
// the strongest coverage there; integer work only, so the output stays the same byte for byte.
QImage Halo(const QImage& glyph, int radius) {
    // The canvas is square, so the width serves for both directions.
    const int size = glyph.width();
    std::vector<int> alpha(static_cast<std::size_t>(size) * size);
    for (int y = 0; y < size; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(glyph.constScanLine(y));
        for (int x = 0; x < size; ++x)
            alpha[static_cast<std::size_t>(y) * size + x] = qAlpha(row[x]);
    }
    // Needs no fill, since the loops below write each pixel.
    QImage halo(size, size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<QRgb*>(halo.scanLine(y));
        for (int x = 0; x < size; ++x) {
            int reach = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                const int sy = y + dy;
                // Neighbours beyond the canvas count as uncovered; skipping them also keeps the
                // index into alpha in range.
                if (sy < 0 || sy >= size) continue;
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx;
                    // Keeps the neighbourhood a disc, so the rim is equally wide in all directions
                    // and rounds the corners.
                    if (sx < 0 || sx >= size || dx * dx + dy * dy > radius * radius) continue;
                    reach = std::max(reach, alpha[static_cast<std::size_t>(sy) * size + sx]);
                }
            }
            // Full coverage of 255 gives the halo's own alpha, 235; coverage of 128 gives 117.
            const int a = reach * kHalo.alpha() / 255;
            // The format is premultiplied, so the colour must be scaled by the same alpha: at
            // alpha 235 red is 250 * 235 / 255 = 230.
            row[x] =
                qRgba(kHalo.red() * a / 255, kHalo.green() * a / 255, kHalo.blue() * a / 255, a);
        }
    }
    return halo;
}

QImage Shrunk(const QImage& image, int size) {
    // Scaling happens while the colours are premultiplied, so transparent pixels don't darken the
    // edges; the result is then converted to plain ARGB.
    return image.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32);
}

// Painted at four times the size and scaled down for smooth edges.
QImage Render(int size, const Glyph& glyph) {
    return Shrunk(Paint(size * 4, glyph), size);
}

// A toolbar icon: the glyph over its halo.
QImage RenderWithHalo(int size, const Glyph& glyph) {
    const int big = size * 4;
    const QImage painted = Paint(big, glyph);
    // Turns grid units into whole canvas pixels, rounded: a 24-pixel icon has 4.4, so 4, and a
    // 16-pixel one 2.93, so 3.
    QImage image = Halo(painted, static_cast<int>(kHaloWidth * big / 24.0 + 0.5));
    {
        // The block ends the painter before the image is read for shrinking. The glyph goes over
        // the halo, which stays visible around it and through its soft edges.
        QPainter p(&image);
        p.drawImage(0, 0, painted);
    }
    return Shrunk(image, size);
}

// The width is in grid units; round caps and joins keep corners soft when the icon is shrunk.
QPen Outline(double width = kLine) {
    return QPen(kOutline, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPainterPath Drop(QPointF tip, double r) {
    QPainterPath drop;
    // The round part is a circle centred 2.2 r below the tip, so the drop is 3.2 r tall. The
    // logo's, with its tip at y = 1 and r = 5.5, reaches down to 18.6.
    const QPointF c(tip.x(), tip.y() + r * 2.2);
    drop.moveTo(tip);
    // The last control point lies straight above the end point, so the side meets the circle
    // vertically, without a kink.
    drop.cubicTo(QPointF(tip.x() + r * 0.4, tip.y() + r * 0.9), QPointF(c.x() + r, c.y() - r * 0.6),
                 QPointF(c.x() + r, c.y()));
    // Qt counts angles counter-clockwise, so -180 runs from the right side through the bottom to
    // the left.
    drop.arcTo(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r), 0, -180);
    drop.cubicTo(QPointF(c.x() - r, c.y() - r * 0.6), QPointF(tip.x() - r * 0.4, tip.y() + r * 0.9),
                 tip);
    return drop;
}

QLinearGradient DropWater(QPointF tip, double r) {
    // Runs diagonally across the drop, light at the upper left, and scales with r so that large
    // and small drops are shaded alike.
    QLinearGradient g(tip.x() - r, tip.y(), tip.x() + r, tip.y() + 3 * r);
    g.setColorAt(0, QColor(140, 210, 255));
    g.setColorAt(1, QColor(20, 110, 210));
    return g;
}

void FillDrop(QPainter& p, QPointF tip, double r, double outline) {
    p.setBrush(DropWater(tip, r));
    p.setPen(Outline(outline));
    p.drawPath(Drop(tip, r));
}

void Picture(QPainter& p) {
    p.setPen(Outline());
    QLinearGradient sky(0, 4, 0, 20);
    sky.setColorAt(0, QColor(120, 190, 250));
    sky.setColorAt(1, QColor(210, 235, 255));
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(2, 4, 20, 16), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 40));
    p.drawEllipse(QPointF(16.5, 8.5), 2.2, 2.2);
    p.setBrush(QColor(70, 160, 70));
    p.drawPolygon(QPolygonF({QPointF(2.8, 19.2), QPointF(9, 11), QPointF(13, 16),
                             QPointF(15.5, 13.5), QPointF(21.2, 19.2)}));
    p.setPen(Outline());
    p.setBrush(Qt::NoBrush);
    // The hills' lower corners reach onto the rounded frame, so its outline is drawn again on top,
    // this time unfilled.
    p.drawRoundedRect(QRectF(2, 4, 20, 16), 2, 2);
}

void Page(QPainter& p, QRectF r, const QColor& fill) {
    p.setPen(Outline());
    p.setBrush(fill);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(QPen(QColor(120, 140, 165), 1.2, Qt::SolidLine, Qt::RoundCap));
    // The lines stop short of the bottom edge: a page from 2 to 17 gets them at 6, 9 and 12.
    for (double y = r.top() + 4; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
}

// MakeIcons turns each entry into a 24-pixel icon of that name, in this order. Each glyph sets its
// own pen and brush before drawing.
const std::pair<const char*, Glyph> kToolbarGlyphs[] = {
    {"xnew",
     [](QPainter& p) {
         Picture(p);
         // The plus is drawn twice, first wide and white, then narrow and green, so that a white
         // border separates it from the picture.
         p.setPen(QPen(QColor(255, 255, 255), 4.5, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(19, 15), QPointF(19, 22));
         p.drawLine(QPointF(15.5, 18.5), QPointF(22.5, 18.5));
         p.setPen(QPen(QColor(30, 150, 60), 2.4, Qt::SolidLine, Qt::RoundCap));
         p.drawLine(QPointF(19, 15), QPointF(19, 22));
         p.drawLine(QPointF(15.5, 18.5), QPointF(22.5, 18.5));
     }},
    {"xcopy",
     [](QPainter& p) {
         // The back page comes first, so the front one covers the overlap.
         Page(p, QRectF(3, 2, 12, 15), QColor(225, 235, 245));
         Page(p, QRectF(9, 7, 12, 15), QColor(255, 255, 255));
     }},
    {"xlock",
     [](QPainter& p) {
         p.setPen(QPen(QColor(120, 130, 140), 3.0, Qt::SolidLine, Qt::FlatCap));
         p.setBrush(Qt::NoBrush);
         QPainterPath shackle;
         shackle.moveTo(7.5, 12);
         shackle.lineTo(7.5, 8);
         // From the left side over the top to the right.
         shackle.arcTo(QRectF(7.5, 3, 9, 9), 180, -180);
         // The legs end at y = 12, below the body's top edge at 11, so the body drawn next hides
         // their flat ends.
         shackle.lineTo(16.5, 12);
         p.drawPath(shackle);
         QLinearGradient gold(0, 11, 0, 22);
         gold.setColorAt(0, QColor(255, 215, 80));
         gold.setColorAt(1, QColor(215, 150, 20));
         p.setPen(Outline());
         p.setBrush(gold);
         p.drawRoundedRect(QRectF(4.5, 11, 15, 11), 2, 2);
         p.setPen(Qt::NoPen);
         p.setBrush(kOutline);
         p.drawEllipse(QPointF(12, 15.5), 1.7, 1.7);
         p.drawRect(QRectF(11.3, 15.5, 1.4, 3.5));
     }},
    {"xsettings",
     [](QPainter& p) {
         const double knobs[3] = {8, 15, 11};
         for (int k = 0; k < 3; ++k) {
             // The three tracks lie at y = 5.5, 12 and 18.5, evenly about the middle of the grid.
             const double y = 5.5 + k * 6.5;
             p.setPen(QPen(kOutline, 2.0, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(3, y), QPointF(21, y));
             p.setPen(Outline());
             p.setBrush(k == 1 ? QColor(240, 120, 40) : QColor(70, 150, 230));
             p.drawRoundedRect(QRectF(knobs[k] - 2.5, y - 3.2, 5, 6.4), 1.5, 1.5);
         }
     }},
    {"xhelp",
     [](QPainter& p) {
         // The centre lies up and left of the disc's own, which makes the disc look lit from
         // there.
         QRadialGradient g(QPointF(9, 8), 14);
         g.setColorAt(0, QColor(110, 180, 255));
         g.setColorAt(1, QColor(25, 90, 200));
         p.setPen(Outline());
         p.setBrush(g);
         p.drawEllipse(QPointF(12, 12), 10, 10);
         p.setPen(QPen(Qt::white, 2.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         // drawPath would fill the open curve with the disc's gradient if the brush stayed set.
         p.setBrush(Qt::NoBrush);
         QPainterPath q;
         q.moveTo(8.6, 9.3);
         q.cubicTo(8.6, 5.2, 15.6, 5.2, 15.6, 9.2);
         q.cubicTo(15.6, 11.8, 12, 11.8, 12, 14.2);
         p.drawPath(q);
         p.setPen(Qt::NoPen);
         p.setBrush(Qt::white);
         p.drawEllipse(QPointF(12, 17.8), 1.7, 1.7);
     }},
    {"xgray",
     [](QPainter& p) {
         p.setPen(Qt::NoPen);
         p.setBrush(QColor(235, 235, 235));
         // drawPie takes sixteenths of a degree, counter-clockwise from three o'clock: this is the
         // left half, the next pie the right.
         p.drawPie(QRectF(2, 2, 20, 20), 90 * 16, 180 * 16);
         p.setBrush(QColor(95, 95, 95));
         p.drawPie(QRectF(2, 2, 20, 20), -90 * 16, 180 * 16);
         p.setPen(Outline());
         p.setBrush(Qt::NoBrush);
         p.drawEllipse(QPointF(12, 12), 10, 10);
     }},
    {"xfit",
     [](QPainter& p) {
         p.setPen(QPen(QColor(120, 140, 165), 1.2, Qt::DashLine));
         p.setBrush(QColor(225, 240, 255));
         p.drawRect(QRectF(7, 7, 10, 10));
         p.setPen(QPen(QColor(20, 120, 200), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
         p.setBrush(Qt::NoBrush);
         const QPointF dirs[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
         for (const QPointF& d : dirs) {
             // For the direction (1, -1) the arrow runs from (16, 8) to the tip (21.5, 2.5), with
             // barbs ending at (21.5, 7) and (17, 2.5).
             const QPointF tip(12 + 9.5 * d.x(), 12 + 9.5 * d.y());
             p.drawLine(QPointF(12 + 4 * d.x(), 12 + 4 * d.y()), tip);
             p.drawPolyline(QPolygonF({QPointF(tip.x(), tip.y() - 4.5 * d.y()), tip,
                                       QPointF(tip.x() - 4.5 * d.x(), tip.y())}));
         }
     }},
    {"xclear",
     [](QPainter& p) {
         p.setPen(QPen(QColor(120, 140, 165), 1.6, Qt::DotLine, Qt::RoundCap));
         p.drawLine(QPointF(2, 21.5), QPointF(22, 21.5));
         p.save();
         // The eraser is drawn around the origin, so it turns about the icon's middle; restore
         // brings the plain grid back.
         p.translate(12, 12);
         p.rotate(-40);
         p.setPen(Outline());
         p.setBrush(QColor(245, 130, 150));
         p.drawRoundedRect(QRectF(-8, -4.5, 10, 9), 1.5, 1.5);
         p.setBrush(QColor(90, 150, 220));
         p.drawRoundedRect(QRectF(2, -4.5, 7, 9), 1.5, 1.5);
         p.restore();
     }},
    {"xrain",
     [](QPainter& p) {
         FillDrop(p, QPointF(6, 2), 3.2, 1.2);
         FillDrop(p, QPointF(17, 4), 3.2, 1.2);
         FillDrop(p, QPointF(10.5, 11), 3.6, 1.3);
     }},
    {"xgradient",
     [](QPainter& p) {
         QLinearGradient g(3, 0, 21, 0);
         g.setColorAt(0, QColor(0, 0, 255));
         g.setColorAt(0.5, QColor(128, 0, 128));
         g.setColorAt(1, QColor(255, 0, 0));
         p.setPen(Outline());
         p.setBrush(g);
         p.drawRoundedRect(QRectF(2.5, 4, 19, 16), 2.5, 2.5);
     }},
};

void NextArrow(QPainter& p) {
    QLinearGradient g(0, 4, 0, 20);
    g.setColorAt(0, QColor(110, 210, 110));
    g.setColorAt(1, QColor(30, 140, 50));
    // Wider than the usual line because this arrow is rendered at 16 pixels, where 2.0 units come
    // to about 1.3 pixels.
    p.setPen(Outline(2.0));
    p.setBrush(g);
    p.drawPolygon(QPolygonF({QPointF(3, 8.5), QPointF(12, 8.5), QPointF(12, 3), QPointF(21.5, 12),
                             QPointF(12, 21), QPointF(12, 15.5), QPointF(3, 15.5)}));
}

QPainterPath Ellipse(QPointF centre, double rx, double ry) {
    QPainterPath path;
    path.addEllipse(centre, rx, ry);
    return path;
}

}  // namespace

std::vector<IconShape> LogoShapes() {
    const QPen ring(QColor(20, 110, 210), 1.4);
    const QPointF tip(12, 1);
    // Listed from back to front: two half-transparent ripples, the drop standing in them, then its
    // highlight. Changing the order would change what covers what.
    return {
        {Ellipse(QPointF(12, 19.5), 10.5, 3.5), ring, QColor(140, 200, 250, 120)},
        {Ellipse(QPointF(12, 19.5), 6, 2), ring, QColor(100, 180, 245, 160)},
        {Drop(tip, 5.5), Outline(1.4), DropWater(tip, 5.5)},
        {Ellipse(QPointF(9.5, 11), 1.4, 2.4), Qt::NoPen, QColor(255, 255, 255, 200)},
    };
}

namespace {

void Logo(QPainter& p) {
    for (const IconShape& shape : LogoShapes()) {
        p.setPen(shape.pen);
        p.setBrush(shape.brush);
        p.drawPath(shape.path);
    }
}

}  // namespace

QImage MakeLogo(int size) {
    return Render(size, Logo);
}

std::vector<NamedIcon> MakeIcons() {
    std::vector<NamedIcon> icons;
    for (int size : {48, 32, 24, 16})
        icons.push_back({"logo" + QString::number(size), Render(size, Logo)});
    for (const auto& [name, glyph] : kToolbarGlyphs)
        icons.push_back({name, RenderWithHalo(24, glyph)});
    // Kept out of the table because the loop above renders at 24 pixels.
    icons.push_back({"xnext", RenderWithHalo(16, NextArrow)});
    return icons;
}
