// Drawing on the current surface: clearing with solid or hatched fills, colours, pen width,
// lines, boxes and text. Antialiasing stays off so every pixel is exactly a drawing colour.
#include "platform/surface.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/qt/qt_surface.h"

namespace {

constexpr int kMaxPenWidth = 4096;
// Longer one-pixel lines are left to Qt's clipping line drawer instead of a pixel walk.
constexpr std::int64_t kMaxLineWalk = std::int64_t{1} << 22;

// Nearest pixel, halves to the even neighbour; far-off values are held where int math is safe.
int Pixel(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::nearbyint(std::clamp(v, -1.0e9, 1.0e9)));
}

std::int32_t BgrOf(const QColor& c) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c.red()) |
                                     (static_cast<std::uint32_t>(c.green()) << 8) |
                                     (static_cast<std::uint32_t>(c.blue()) << 16));
}

std::int32_t Plain(std::int32_t color) {
    return color & 0x00FFFFFF;
}

// Fill styles 1 to 6 are hatches; any other fills solid.
Qt::BrushStyle HatchOf(int fillStyle) {
    constexpr Qt::BrushStyle kHatches[] = {Qt::HorPattern,   Qt::VerPattern,
                                           Qt::FDiagPattern, Qt::BDiagPattern,
                                           Qt::CrossPattern, Qt::DiagCrossPattern};
    const bool hatched = fillStyle >= 1 && fillStyle <= static_cast<int>(std::size(kHatches));
    return hatched ? kHatches[fillStyle - 1] : Qt::SolidPattern;
}

// Fills a shape solid, or hatched over the background colour (nothing between the hatch
// lines with a transparent background).
template <typename FillShape>
void Fill(const Canvas& canvas, std::int32_t color, int fillStyle, FillShape fillShape) {
    const Qt::BrushStyle style = HatchOf(fillStyle);
    if (style != Qt::SolidPattern && !canvas.transparent) {
        fillShape(QBrush(ColorOf(canvas.background)));
    }
    fillShape(QBrush(ColorOf(color), style));
}

const QFont& SurfaceFont() {
    // An 8-point font at 96 dots per inch, in whole pixels so every canvas renders it alike.
    static const QFont font = [] {
        QFont f = QApplication::font();
        f.setPixelSize(11);
        f.setStyleStrategy(QFont::NoAntialias);
        return f;
    }();
    return font;
}

// Fills the rectangle, already within the image, with one colour, row by row.
void FillArea(QImage& image, const QRect& area, QRgb rgb) {
    if (area.isEmpty()) return;
    const qsizetype stride = image.bytesPerLine() / 4;
    auto* row = reinterpret_cast<QRgb*>(image.bits()) + area.top() * stride + area.left();
    for (int y = area.top(); y <= area.bottom(); ++y, row += stride) {
        std::fill_n(row, area.width(), rgb);
    }
}

// A one-pixel line without its end point, pixel by pixel, within the clip.
void WalkLine(QImage& image, const QRect& clip, int x1, int y1, int x2, int y2, QRgb rgb) {
    const std::int64_t dx = std::abs(std::int64_t{x2} - x1);
    const std::int64_t dy = -std::abs(std::int64_t{y2} - y1);
    const int sx = x1 < x2 ? 1 : -1;
    const int sy = y1 < y2 ? 1 : -1;
    std::int64_t err = dx + dy;
    std::int64_t x = x1;
    std::int64_t y = y1;
    while (x != x2 || y != y2) {
        if (x >= clip.left() && y >= clip.top() && x <= clip.right() && y <= clip.bottom()) {
            reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y)))[x] = rgb;
        }
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// A canvas pixel's edge c on the device image, to the nearest device pixel: a line one canvas
// pixel wide is drawn whole device pixels wide, crisp at every ratio.
int DeviceEdge(int c, int canvasSide, int deviceSide) {
    const std::int64_t v = (2 * std::int64_t{c} * deviceSide + canvasSide) / (2 * canvasSide);
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, deviceSide));
}

QRect DeviceRect(const QImage& canvas, const QImage& device, int left, int top, int right,
                 int bottom) {
    const int l = DeviceEdge(std::max(left, 0), canvas.width(), device.width());
    const int t = DeviceEdge(std::max(top, 0), canvas.height(), device.height());
    const int r = DeviceEdge(std::max(right, 0), canvas.width(), device.width());
    const int b = DeviceEdge(std::max(bottom, 0), canvas.height(), device.height());
    return QRect(l, t, r - l, b - t);
}

// Drawing the device image cannot follow ends it: the display shows its canvas, which has it.
void EndDeviceImage(Canvas& canvas) {
    canvas.device = QImage();
}

}  // namespace

void ClearSurface(std::int32_t color, int fillStyle) {
    Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr) return;
    const std::int32_t fill = color == kColorDefault ? canvas->background : Plain(color);
    if (fillStyle < 0 || fillStyle > 6) fillStyle = 0;
    EndDeviceImage(*canvas);
    const QRect area = DrawingArea(*canvas);
    if (fillStyle == 0 && area == canvas->image.rect()) {
        canvas->image.fill(ColorOf(fill));
    } else if (fillStyle == 0) {
        FillArea(canvas->image, area, RgbOf(fill));
    } else {
        QPainter painter(&canvas->image);
        painter.setClipRect(area);
        Fill(*canvas, fill, fillStyle, [&](const QBrush& brush) { painter.fillRect(area, brush); });
    }
    CanvasChanged();
}

void SetColors(std::int32_t foreground, std::int32_t background) {
    Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr) return;
    const QPalette palette = QApplication::palette();
    if (foreground == kColorDefault) {
        canvas->foreground = BgrOf(palette.color(QPalette::WindowText));
    } else if (foreground >= 0) {
        canvas->foreground = Plain(foreground);
    }
    if (background == kColorNone) {
        canvas->transparent = true;
    } else if (background == kColorDefault) {
        canvas->background = BgrOf(palette.color(QPalette::Button));
        canvas->transparent = false;
    } else if (background >= 0) {
        canvas->background = Plain(background);
        canvas->transparent = false;
    }
}

void SetLineWidth(int width) {
    if (Canvas* canvas = CurrentCanvas()) canvas->penWidth = std::clamp(width, 1, kMaxPenWidth);
}

void DrawLine(double x1, double y1, double x2, double y2, std::int32_t color) {
    Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr || color == kColorNone) return;
    const QColor qcolor = ColorOf(color == kColorDefault ? canvas->foreground : Plain(color));
    const int ax = Pixel(x1);
    const int ay = Pixel(y1);
    const int bx = Pixel(x2);
    const int by = Pixel(y2);
    const std::int64_t steps =
        std::max(std::abs(std::int64_t{bx} - ax), std::abs(std::int64_t{by} - ay));
    EndDeviceImage(*canvas);
    const QRect area = DrawingArea(*canvas);
    if (canvas->penWidth == 1 && steps <= kMaxLineWalk) {
        WalkLine(canvas->image, area, ax, ay, bx, by, qcolor.rgb());
    } else if (steps > 0) {
        // Wide pens draw round ends, centred on the pixels the line runs through.
        QPainter painter(&canvas->image);
        painter.setClipRect(area);
        painter.setPen(QPen(qcolor, canvas->penWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(QPointF(ax + 0.5, ay + 0.5), QPointF(bx + 0.5, by + 0.5));
    }
    CanvasChanged();
}

namespace {

// A box of [left, right) x [top, bottom) with an optional outline and fill, within the clip.
void SquareBox(QImage& image, const QRect& clip, int left, int top, int right, int bottom,
               std::optional<QRgb> line, std::optional<QRgb> fill) {
    const int x0 = std::max(left, clip.left());
    const int x1 = std::min(right, clip.left() + clip.width());
    const int y0 = std::max(top, clip.top());
    const int y1 = std::min(bottom, clip.top() + clip.height());
    if (x0 >= x1 || y0 >= y1) return;
    const qsizetype stride = image.bytesPerLine() / 4;
    QRgb* row = reinterpret_cast<QRgb*>(image.bits()) + y0 * stride;
    const bool leftEdge = line && x0 == left;
    const bool rightEdge = line && x1 == right;
    const int innerStart = x0 + (leftEdge ? 1 : 0);
    const int innerEnd = std::max(x1 - (rightEdge ? 1 : 0), innerStart);
    for (int y = y0; y < y1; ++y, row += stride) {
        if (line && (y == top || y == bottom - 1)) {
            std::fill(row + x0, row + x1, *line);
            continue;
        }
        if (leftEdge) row[x0] = *line;
        if (fill) std::fill(row + innerStart, row + innerEnd, *fill);
        if (rightEdge) row[x1 - 1] = *line;
    }
}

// The square box on the device image: each outline edge one canvas pixel wide, the fill within,
// the clip taken to device pixels as well.
void SquareDeviceBox(Canvas& canvas, const QRect& clip, const QRect& box, std::int32_t line,
                     std::int32_t fill) {
    QImage& device = canvas.device;
    const QImage& image = canvas.image;
    const auto rect = [&](int l, int t, int r, int b) {
        return DeviceRect(image, device, l, t, r, b);
    };
    const QRect cut =
        rect(clip.left(), clip.top(), clip.left() + clip.width(), clip.top() + clip.height()) &
        device.rect();
    const int l = box.left(), t = box.top(), r = box.left() + box.width(),
              b = box.top() + box.height();
    const auto paint = [&](const QRect& area, QRgb rgb) {
        const QRect a = area & cut;
        if (a.isEmpty()) return;
        const qsizetype stride = device.bytesPerLine() / 4;
        auto* row = reinterpret_cast<QRgb*>(device.bits()) + a.top() * stride + a.left();
        for (int y = a.top(); y <= a.bottom(); ++y, row += stride) std::fill_n(row, a.width(), rgb);
    };
    if (fill >= 0) paint(rect(l, t, r, b), RgbOf(fill));
    if (line >= 0) {
        const QRgb rgb = RgbOf(line);
        paint(rect(l, t, r, t + 1), rgb);
        paint(rect(l, b - 1, r, b), rgb);
        paint(rect(l, t, l + 1, b), rgb);
        paint(rect(r - 1, t, r, b), rgb);
    }
}

}  // namespace

void DrawBox(double x1, double y1, double x2, double y2, int corner, std::int32_t lineColor,
             std::int32_t fillColor, int fillStyle) {
    Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr) return;
    const int left = std::min(Pixel(x1), Pixel(x2));
    const int right = std::max(Pixel(x1), Pixel(x2));
    const int top = std::min(Pixel(y1), Pixel(y2));
    const int bottom = std::max(Pixel(y1), Pixel(y2));
    if (right <= left || bottom <= top) return;
    const std::int32_t line = lineColor == kColorDefault ? canvas->foreground : lineColor;
    const std::int32_t fill = fillColor == kColorDefault ? line : fillColor;
    if (fillStyle < 0 || fillStyle > 6) fillStyle = 0;
    // The corner's rounding is a share of the shorter side: 100 makes the short ends round.
    const double radius =
        std::clamp(corner, 0, 100) / 100.0 * std::min(right - left, bottom - top) / 2.0;
    const QRect clip = DrawingArea(*canvas);
    const QRect area(left, top, right - left, bottom - top);
    if (radius <= 0 && canvas->penWidth == 1 && (fill < 0 || fillStyle == 0)) {
        // Square, solid and one pixel wide, as the data map draws thousands of them a frame:
        // straight into the pixels, each once. Columns left and right - 1, rows top and
        // bottom - 1 are the outline.
        SquareBox(canvas->image, clip, left, top, right, bottom,
                  line >= 0 ? std::optional(RgbOf(line)) : std::nullopt,
                  fill >= 0 ? std::optional(RgbOf(fill)) : std::nullopt);
        if (!canvas->device.isNull()) SquareDeviceBox(*canvas, clip, area, line, fill);
        CanvasChanged();
        return;
    }
    EndDeviceImage(*canvas);
    QPainter painter(&canvas->image);
    painter.setClipRect(clip);
    if (fill >= 0) {
        Fill(*canvas, Plain(fill), fillStyle, [&](const QBrush& brush) {
            if (radius <= 0) {
                painter.fillRect(area, brush);
            } else {
                painter.setPen(Qt::NoPen);
                painter.setBrush(brush);
                painter.drawRoundedRect(QRectF(area), radius, radius);
            }
        });
    }
    const bool squareLine = canvas->penWidth == 1 && radius <= 0;
    if (line >= 0 && !squareLine) {
        // The pen runs through the centres of the outermost pixels.
        painter.setPen(QPen(ColorOf(Plain(line)), canvas->penWidth, Qt::SolidLine, Qt::SquareCap,
                            Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        const QRectF path(left + 0.5, top + 0.5, right - left - 1, bottom - top - 1);
        if (radius <= 0) {
            painter.drawRect(path);
        } else {
            painter.drawRoundedRect(path, radius, radius);
        }
    }
    painter.end();
    // A hatched square box: its one-pixel outline over the hatch, as the solid ones draw it.
    if (line >= 0 && squareLine) {
        SquareBox(canvas->image, clip, left, top, right, bottom, RgbOf(line), std::nullopt);
    }
    CanvasChanged();
}

namespace {

const QFontMetrics& SurfaceMetrics() {
    static const QFontMetrics metrics(SurfaceFont());
    return metrics;
}

// The pixels one line of text sets when drawn with its top-left at (0, 0), found by drawing it
// once into a scratch image, as runs along rows. Without antialiasing the font renderer sets
// whole pixels, so setting the same pixels later is exactly drawing the text again. (Setting
// each character's glyph at its advance is not: the renderer places glyphs on fractions of a
// pixel.)
struct InkRun {
    int dy;
    int dx;
    int length;
};

struct TextInk {
    std::vector<InkRun> runs;
    QRect bounds;        // around every run, relative to the text's top-left
    bool exact = false;  // false: the renderer blended some pixel, so draw it for real
};

constexpr std::size_t kMaxCachedTextBytes = 24;
// Enough for every number from -16384 to 16383 at once.
constexpr std::size_t kMaxCachedTexts = 32768;

bool& TextCacheOn() {
    static bool on = true;
    return on;
}

TextInk RenderInk(const QString& text) {
    const QFontMetrics& metrics = SurfaceMetrics();
    // Room around the advance for glyphs that reach past their box.
    const int pad = metrics.height();
    QImage scratch(metrics.horizontalAdvance(text) + 2 * pad, metrics.height() + 2 * pad,
                   QImage::Format_RGB32);
    scratch.fill(Qt::black);
    QPainter painter(&scratch);
    painter.setFont(SurfaceFont());
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(Qt::white);
    painter.drawText(QPoint(pad, pad + metrics.ascent()), text);
    painter.end();
    TextInk ink;
    ink.exact = true;
    const QRgb black = QColor(Qt::black).rgb();
    const QRgb white = QColor(Qt::white).rgb();
    for (int y = 0; y < scratch.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < scratch.width();) {
            if (row[x] != white) {
                if (row[x] != black) ink.exact = false;
                ++x;
                continue;
            }
            const int start = x;
            while (x < scratch.width() && row[x] == white) ++x;
            ink.runs.push_back({y - pad, start - pad, x - start});
            ink.bounds |= QRect(start - pad, y - pad, x - start, 1);
        }
    }
    return ink;
}

// The pixels drawing may change, resolved once per drawing call: the image's rows and the clip
// as half-open bounds.
struct PixelTarget {
    QRgb* bits;
    qsizetype stride;
    int x0, y0, x1, y1;
    PixelTarget(QImage& image, const QRect& clip)
        : bits(reinterpret_cast<QRgb*>(image.bits())),
          stride(image.bytesPerLine() / 4),
          x0(clip.left()),
          y0(clip.top()),
          x1(clip.left() + clip.width()),
          y1(clip.top() + clip.height()) {}
};

// Sets the ink's pixels with the text's top-left at (left, top), within the clip. Positions
// are held within +-2^24 by the caller, so the sums below stay in range.
void SetInk(const PixelTarget& target, const TextInk& ink, int left, int top, QRgb rgb) {
    if (ink.runs.empty()) return;
    const int boxLeft = left + ink.bounds.left();
    const int boxTop = top + ink.bounds.top();
    const int boxRight = boxLeft + ink.bounds.width();
    const int boxBottom = boxTop + ink.bounds.height();
    if (boxRight <= target.x0 || boxLeft >= target.x1 || boxBottom <= target.y0 ||
        boxTop >= target.y1) {
        return;
    }
    const bool inside = boxLeft >= target.x0 && boxRight <= target.x1 && boxTop >= target.y0 &&
                        boxBottom <= target.y1;
    for (const InkRun& run : ink.runs) {
        const int y = top + run.dy;
        int x0 = left + run.dx;
        int x1 = x0 + run.length;
        if (!inside) {
            if (y < target.y0 || y >= target.y1) continue;
            x0 = std::max(x0, target.x0);
            x1 = std::min(x1, target.x1);
            if (x0 >= x1) continue;
        }
        QRgb* row = target.bits + y * target.stride;
        for (int x = x0; x < x1; ++x) row[x] = rgb;
    }
}

// The ink of a short line, or nullptr when it must be drawn by the renderer.
const TextInk* CachedInk(const std::string& text) {
    if (!TextCacheOn() || text.size() > kMaxCachedTextBytes) return nullptr;
    static std::unordered_map<std::string, TextInk> cache;
    auto found = cache.find(text);
    if (found == cache.end()) {
        if (cache.size() >= kMaxCachedTexts) cache.clear();
        TextInk ink;  // several lines are drawn by the renderer
        if (text.find_first_of("\r\n") == std::string::npos)
            ink = RenderInk(QString::fromStdString(text));
        found = cache.emplace(text, std::move(ink)).first;
    }
    return found->second.exact ? &found->second : nullptr;
}

}  // namespace

void DrawText(double x, double y, const std::string& text) {
    Canvas* canvas = CurrentCanvas();
    if (canvas == nullptr) return;
    EndDeviceImage(*canvas);
    const QFontMetrics& metrics = SurfaceMetrics();
    const int left = Pixel(x);
    int top = Pixel(y);
    const QRect clip = DrawingArea(*canvas);
    if (const TextInk* ink = canvas->transparent ? CachedInk(text) : nullptr) {
        // Far-off positions are held where the sums stay in range; nothing shows there.
        SetInk(PixelTarget(canvas->image, clip), *ink, std::clamp(left, -(1 << 24), 1 << 24),
               std::clamp(top, -(1 << 24), 1 << 24), RgbOf(canvas->foreground));
        canvas->positionX = left;
        // Asking the font each time costs more than setting the pixels.
        static const int lineSpacing = metrics.lineSpacing();
        canvas->positionY = top + lineSpacing;
        CanvasChanged();
        return;
    }
    QPainter painter(&canvas->image);
    painter.setClipRect(clip);
    painter.setFont(SurfaceFont());
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    painter.setPen(ColorOf(canvas->foreground));
    const QStringList lines = QString::fromUtf8(text).remove(u'\r').split(u'\n');
    for (const QString& lineText : lines) {
        if (!canvas->transparent) {
            painter.fillRect(
                QRect(left, top, metrics.horizontalAdvance(lineText), metrics.height()),
                ColorOf(canvas->background));
        }
        painter.drawText(QPoint(left, top + metrics.ascent()), lineText);
        top += metrics.lineSpacing();
    }
    painter.end();
    canvas->positionX = left;
    canvas->positionY = top;
    CanvasChanged();
}

CanvasSize GetTextExtent(const std::string& text) {
    const QFontMetrics& metrics = SurfaceMetrics();
    return {metrics.horizontalAdvance(QString::fromUtf8(text)), metrics.height()};
}

void SetTextCache(bool on) {
    TextCacheOn() = on;
}
