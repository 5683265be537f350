// The clipboard through Qt, which offers a picture in every image type the desktop asks for.
#include "platform/clipboard.h"

// The layer's headers first: the platform header behind QGuiApplication declares a global that
// the layer's names would otherwise shadow.
#include "platform/qt/qt_surface.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

void EmptyClipboard() {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->clear();
}

bool SetClipboardPicture(const PixelSnapshot& snapshot, double devicePixelRatio) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QImage image = OpaqueImage(snapshot);
    if (clipboard == nullptr || image.isNull()) return false;
    if (devicePixelRatio > 0) image.setDevicePixelRatio(devicePixelRatio);
    clipboard->setImage(image);
    return true;
}
