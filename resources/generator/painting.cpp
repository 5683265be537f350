// Stroke lettering, colour mixing, grain and the small shapes the scenes share.
#include "painting.h"

#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace {

// Each glyph is a list of polylines on a 4 x 6 grid, y down.
struct Glyph {
    char ch;
    const char* strokes;  // pairs of digits "x y", polylines separated by '|'
};

// The digits pair up as x then y: 'A' is "062046|1333", which runs (0,6), (2,0), (4,6) and then
// draws the bar from (1,3) to (3,3). Row 6 is the baseline. A character without an entry leaves a
// gap of normal width.
constexpr Glyph kGlyphs[] = {
    {'A', "062046|1333"},
    {'B', "06003041423303|3344453606"},
    {'C', "4130100105163645"},
    {'D', "00062644422000"},
    {'E', "40000646|0333"},
    {'F', "400006|0333"},
    {'G', "41301001051636454323"},
    {'H', "0006|4046|0343"},
    {'I', "1030|2026|1636"},
    {'K', "0006|4004|1346"},
    {'L', "000646"},
    {'M', "0600234046"},
    {'N', "06004640"},
    {'O', "103041453616050110"},
    {'P', "06003041423303"},
    {'R', "06003041423303|2346"},
    {'S', "413010010213334445361605"},
    {'T', "0040|2026"},
    {'U', "000516364540"},
    {'V', "002640"},
    {'W', "0016233640"},
    {'0', "103041453616050110|1531"},
    {'1', "112026|1636"},
    {'2', "01103041420646"},
    {'3', "01103041423323|334445361605"},
    {'5', "400003334445361605"},
    {'.', "26"},
    {'-', "1333"},
};

}  // namespace

// The glyph table is compact rather than readable; this parses one stroke string into
// polylines of grid points.
static std::vector<std::vector<QPointF>> ParseStrokes(const char* strokes) {
    std::vector<std::vector<QPointF>> lines(1);
    std::vector<int> digits;
    for (const char* p = strokes; *p; ++p) {
        if (*p == '|') {
            lines.emplace_back();
            digits.clear();
            continue;
        }
        // A coordinate is one character, so grid values stay within 0 to 9 and nothing but digits
        // and separators may appear in a glyph string.
        digits.push_back(*p - '0');
        if (digits.size() == 2) {
            lines.back().emplace_back(digits[0], digits[1]);
            digits.clear();
        }
    }
    return lines;
}

// Counts the same 6/7 of the height per character that DrawStrokeText advances, so the two factors
// must change together. At height 26 a letter is 17.3 wide and the step 22.3, so the result
// includes a gap of about 5 after the last letter.
double StrokeTextWidth(double height, const QString& text) {
    return static_cast<double>(text.size()) * height * 6.0 / 7.0;
}

void DrawStrokeText(QPainter& painter, QPointF origin, double height, const QString& text,
                    const QColor& colour, double penWidth) {
    const double unit = height / 6.0;
    painter.save();
    painter.setPen(QPen(colour, penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    double x = origin.x();
    for (QChar qc : text) {
        const char ch = static_cast<char>(qc.toUpper().toLatin1());
        const Glyph* glyph = nullptr;
        for (const Glyph& g : kGlyphs)
            if (g.ch == ch || (qc == QChar('m') && g.ch == 'M')) glyph = &g;
        if (glyph) {
            double scaleY = unit;
            double offsetY = 0;
            if (qc == QChar('m')) {  // lower-case m: the capital, half as tall, on the line
                // At height 26, grid row 0 lands 13 below the origin and row 6 at 26, the same
                // baseline as the capitals. The width isn't halved.
                scaleY = unit / 2;
                offsetY = height / 2;
            }
            for (const auto& line : ParseStrokes(glyph->strokes)) {
                // A full stop is a single point without a segment to draw; the round cap turns it
                // into a dot as wide as the pen.
                if (line.size() == 1) {
                    painter.drawPoint(QPointF(x + line[0].x() * unit,
                                              origin.y() + offsetY + line[0].y() * scaleY));
                }
                for (std::size_t i = 1; i < line.size(); ++i) {
                    painter.drawLine(QPointF(x + line[i - 1].x() * unit,
                                             origin.y() + offsetY + line[i - 1].y() * scaleY),
                                     QPointF(x + line[i].x() * unit,
                                             origin.y() + offsetY + line[i].y() * scaleY));
                }
            }
        }
        x += height * 6.0 / 7.0;
    }
    painter.restore();
}

// Alpha is mixed too. Going from 200 to 120 at t 0.25 gives 180; a t outside 0 to 1 extrapolates
// until the channel clamps.
QColor Mix(const QColor& a, const QColor& b, double t) {
    auto lerp = [t](int u, int v) {
        return std::clamp(static_cast<int>(std::lround(u + (v - u) * t)), 0, 255);
    };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()),
                  lerp(a.alpha(), b.alpha()));
}

// One offset is shared by red, green and blue, so a pixel changes in brightness and hardly in hue.
// The rows are read as QRgb, so the image has to be in a 32-bit format, and alpha is set to
// opaque. Every pixel takes one number from rng, so a change of image size shifts whatever is
// drawn from it later.
void AddGrain(QImage& image, Rng& rng, int amplitude) {
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int d = rng.Int(-amplitude, amplitude);
            const QRgb p = row[x];
            row[x] = qRgb(std::clamp(qRed(p) + d, 0, 255), std::clamp(qGreen(p) + d, 0, 255),
                          std::clamp(qBlue(p) + d, 0, 255));
        }
    }
}

// The shadow goes down first and the stone covers most of it. Offsets and gradient are given after
// the rotation, so they turn with the pebble.
void DrawPebble(QPainter& painter, QPointF centre, double rx, double ry, double angle,
                const QColor& colour) {
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 60));
    painter.drawEllipse(QPointF(rx * 0.15, ry * 0.25), rx, ry);
    QRadialGradient shade(QPointF(-rx * 0.35, -ry * 0.4), std::max(rx, ry) * 1.4);
    shade.setColorAt(0.0, colour.lighter(145));
    shade.setColorAt(0.6, colour);
    shade.setColorAt(1.0, colour.darker(170));
    painter.setBrush(shade);
    painter.setPen(QPen(colour.darker(220), std::max(0.8, rx * 0.06)));
    painter.drawEllipse(QPointF(0, 0), rx, ry);
    painter.restore();
}

// Drawn as a right foot with the big toe at negative x; a left foot is mirrored before the
// rotation acts, so angle means the same for both. The toes reach about 5.06 units up and the sole
// about 4.9 down, which makes ten units of length/10 around centre.
void DrawFootprint(QPainter& painter, QPointF centre, double length, double angle, bool left,
                   const QColor& colour) {
    painter.save();
    painter.translate(centre);
    painter.rotate(angle);
    if (left) painter.scale(-1, 1);
    const double u = length / 10.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    QPainterPath sole;
    sole.moveTo(0.4 * u, -2.6 * u);
    sole.cubicTo(2.6 * u, -2.8 * u, 2.4 * u, 0.5 * u, 1.6 * u, 1.8 * u);
    sole.cubicTo(1.0 * u, 2.8 * u, 1.8 * u, 4.6 * u, 0.2 * u, 4.9 * u);
    sole.cubicTo(-1.6 * u, 5.1 * u, -1.9 * u, 3.6 * u, -1.3 * u, 1.8 * u);
    sole.cubicTo(-0.9 * u, 0.4 * u, -2.4 * u, -2.4 * u, 0.4 * u, -2.6 * u);
    painter.drawPath(sole);
    const double toes[5][3] = {{-1.45, -3.9, 0.85},
                               {-0.1, -4.35, 0.62},
                               {0.95, -4.1, 0.52},
                               {1.75, -3.55, 0.45},
                               {2.3, -2.8, 0.4}};
    for (const auto& t : toes)
        painter.drawEllipse(QPointF(t[0] * u, t[1] * u), t[2] * u, t[2] * u * 1.15);
    painter.restore();
}
