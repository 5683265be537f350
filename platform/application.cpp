// The one application object of the process.
#include "platform/application.h"

#include <QApplication>
#include <cstdlib>

namespace {
QApplication* app = nullptr;
// QApplication keeps a reference to the count for its whole life, past the caller's frame.
int argumentCount = 0;
}  // namespace

void InitPlatform(int& argc, char** argv) {
    if (QApplication::instance() == nullptr) {
        argumentCount = argc;
        app = new QApplication(argumentCount, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        // Registered after Qt's own globals exist, so the application goes before they do.
        std::atexit([] {
            delete app;
            app = nullptr;
        });
    }
}
