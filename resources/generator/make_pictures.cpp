// Build tool that paints the sample pictures and icons the programs ship. Run it by hand
// (`make_pictures <resources folder>`) after changing a scene; the output is committed.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

#include "icons.h"
#include "painting.h"
#include "scenes.h"

namespace {

bool Save(const QImage& image, const QString& path, const char* format, int quality = -1) {
    bool ok = false;
    if (qstrcmp(format, "gif") == 0) {
        ok = WriteGif(image, path);
    } else {
        QImageWriter writer(path, format);
        if (quality >= 0) writer.setQuality(quality);
        ok = writer.write(image);
    }
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Painting needs no screen; an offscreen platform keeps the tool usable on build machines.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <resources folder>\n");
        return 2;
    }
    const QDir root(QString::fromLocal8Bit(argv[1]));
    root.mkpath("images");
    root.mkpath("icons");
    root.mkpath("desktop");
    bool ok = Save(MakeSandyShallows(), root.filePath("images/foot.jpg"), "jpg", 88);
    // The pool floor: the compact build's default picture, and the demo's foot.bmp, which the
    // build and the install put beside it from this one file.
    ok &= Save(MakePoolFloor(), root.filePath("images/foot.bmp"), "bmp");
    ok &= Save(MakeMosaic(), root.filePath("images/mosaic.bmp"), "bmp");
    ok &= Save(MakeLilyPond(), root.filePath("images/lilypond.png"), "png");
    ok &= Save(MakeKoi(), root.filePath("images/koi.gif"), "gif");
    ok &= Save(MakeLighthouse(), root.filePath("images/lighthouse.jpg"), "jpg", 85);
    for (const NamedIcon& icon : MakeIcons())
        ok &= Save(icon.image, root.filePath("icons/" + icon.name + ".png"), "png");
    // The desktop's icon theme: the large size and the scalable one.
    ok &= Save(MakeLogo(256), root.filePath("desktop/plashwell-256.png"), "png");
    QFile svg(root.filePath("desktop/plashwell.svg"));
    const bool svgOk = svg.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                       svg.write(WriteSvg(LogoShapes(), 256)) > 0;
    std::printf("%s %s\n", svgOk ? "wrote" : "FAILED", qPrintable(svg.fileName()));
    ok &= svgOk;
    return ok ? 0 : 1;
}
