// Icon shapes as SVG text: paths with their pen and their colour or linear gradient, so the
// scalable icon draws what the bitmaps show.
#include <QLinearGradient>

#include "icons.h"

namespace {

// QString::number ignores the system locale, so the decimal separator is a point, as SVG needs.
// Six significant digits keep the text short.
QString Number(double value) {
    return QString::number(value, 'g', 6);
}

QString Colour(const QColor& colour) {
    return colour.name(QColor::HexRgb);
}

// Carries the alpha that Colour leaves out. An opaque colour yields no attribute, as SVG takes
// opacity to be 1 by default; alpha 51 becomes 0.2.
QString Opacity(const char* attribute, const QColor& colour) {
    if (colour.alpha() == 255) return {};
    return QString(" %1=\"%2\"").arg(attribute, Number(colour.alphaF()));
}

QString PathData(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            d += QString("M%1 %2").arg(Number(e.x), Number(e.y));
        } else if (e.isLineTo()) {
            d += QString("L%1 %2").arg(Number(e.x), Number(e.y));
        } else if (e.isCurveTo() && i + 2 < path.elementCount()) {
            // A cubic curve takes three path elements: the first control point, the second and the
            // end point. They are written as one C command, and i then skips the two already used.
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            d += QString("C%1 %2 %3 %4 %5 %6")
                     .arg(Number(e.x), Number(e.y), Number(c2.x), Number(c2.y), Number(end.x),
                          Number(end.y));
            i += 2;
        }
    }
    return d + "Z";
}

QString Stroke(const QPen& pen) {
    if (pen.style() == Qt::NoPen) return " stroke=\"none\"";
    const char* cap = pen.capStyle() == Qt::RoundCap  ? "round"
                      : pen.capStyle() == Qt::FlatCap ? "butt"
                                                      : "square";
    const char* join = pen.joinStyle() == Qt::RoundJoin   ? "round"
                       : pen.joinStyle() == Qt::MiterJoin ? "miter"
                                                          : "bevel";
    return QString(
               " stroke=\"%1\"%2 stroke-width=\"%3\" stroke-linecap=\"%4\""
               " stroke-linejoin=\"%5\"")
        .arg(Colour(pen.color()), Opacity("stroke-opacity", pen.color()), Number(pen.widthF()), cap,
             join);
}

}  // namespace

// Gradients and paths are gathered separately in one pass, since defs is written ahead of the
// paths that refer to it. The viewBox is fixed at 24 by 24, so shapes must use those units; size
// sets the width and height alone.
QByteArray WriteSvg(const std::vector<IconShape>& shapes, int size) {
    QString defs;
    QString body;
    int gradients = 0;
    for (const IconShape& shape : shapes) {
        QString fill;
        // gradient() is null for a plain brush, and the type test makes the cast below valid.
        if (const QGradient* g = shape.brush.gradient();
            g != nullptr && g->type() == QGradient::LinearGradient) {
            const auto* linear = static_cast<const QLinearGradient*>(g);
            // The counter numbers the gradients g1, g2 and so on, which keeps the ids unique
            // within one SVG.
            const QString id = QString("g%1").arg(++gradients);
            // userSpaceOnUse reads the end points in the same coordinates as the path. Without it
            // SVG would take them as fractions of the shape's bounding box.
            defs += QString(
                        "    <linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" "
                        "x1=\"%2\" y1=\"%3\" x2=\"%4\" y2=\"%5\">\n")
                        .arg(id, Number(linear->start().x()), Number(linear->start().y()),
                             Number(linear->finalStop().x()), Number(linear->finalStop().y()));
            for (const QGradientStop& stop : linear->stops()) {
                defs += QString("      <stop offset=\"%1\" stop-color=\"%2\"%3/>\n")
                            .arg(Number(stop.first), Colour(stop.second),
                                 Opacity("stop-opacity", stop.second));
            }
            defs += "    </linearGradient>\n";
            fill = QString(" fill=\"url(#%1)\"").arg(id);
        } else if (shape.brush.style() == Qt::NoBrush) {
            // SVG fills with black when no fill is given, so an empty brush has to say none.
            fill = " fill=\"none\"";
        } else {
            fill =
                QString(" fill=\"%1\"%2")
                    .arg(Colour(shape.brush.color()), Opacity("fill-opacity", shape.brush.color()));
        }
        body +=
            QString("  <path d=\"%1\"%2%3/>\n").arg(PathData(shape.path), fill, Stroke(shape.pen));
    }
    QString svg = QString(
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" "
                      "viewBox=\"0 0 24 24\">\n")
                      .arg(size);
    if (!defs.isEmpty()) svg += "  <defs>\n" + defs + "  </defs>\n";
    return (svg + body + "</svg>\n").toUtf8();
}
