// The icons the generator paints: "logo" at 48, 32, 24 and 16 pixels ("logo48" ...), the toolbar
// icons at 24 x 24 and "xnext" at 16 x 16, all with transparency.
#pragma once

#include <QImage>
#include <QString>

#include <vector>

struct NamedIcon {
    QString name;
    QImage image;
};

std::vector<NamedIcon> MakeIcons();
