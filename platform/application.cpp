// The one application object of the process.
#include "platform/application.h"

#include <QApplication>
#include <memory>

void InitPlatform(int& argc, char** argv) {
    static std::unique_ptr<QApplication> app;
    if (QApplication::instance() == nullptr) {
        app = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
}
