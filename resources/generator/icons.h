// The icons the generator paints: "logo" at 48, 32, 24 and 16 pixels ("logo48" ...), the toolbar
// icons at 24 x 24 and "xnext" at 16 x 16, all with transparency.
#pragma once

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QString>

#include <vector>

struct NamedIcon {
    QString name;
    QImage image;
};

std::vector<NamedIcon> MakeIcons();

// The window icon "logo" at any size, as the desktop's icon theme wants it.
QImage MakeLogo(int size);

// One outlined, filled shape on the icons' 24 x 24 grid.
struct IconShape {
    QPainterPath path;
    QPen pen;
    QBrush brush;  // a colour or a linear gradient
};
// The logo as shapes, painted for the bitmaps and written out for the scalable icon.
std::vector<IconShape> LogoShapes();

// The shapes as an SVG document of the given size, drawn on the 24 x 24 grid.
QByteArray WriteSvg(const std::vector<IconShape>& shapes, int size);
