// The one application object of the process.
#include "platform/application.h"

#include <QApplication>

namespace {
// QApplication keeps a reference to the count for its whole life, past the caller's frame.
int argumentCount = 0;
}  // namespace

void InitPlatform(int& argc, char** argv) {
    if (QApplication::instance() != nullptr) return;
    argumentCount = argc;
    // The application lives until the process ends and is never destroyed: tearing it down
    // at exit races Qt's own global objects, and the system frees everything anyway.
    auto* app = new QApplication(argumentCount, argv);
    (void)app;
    QApplication::setQuitOnLastWindowClosed(false);
    // What is left once Qt has taken its own options.
    argc = argumentCount;
}

void SetProgramIdentity(const std::string& name, const std::string& version) {
    QApplication::setApplicationName(QString::fromStdString(name));
    QApplication::setApplicationVersion(QString::fromStdString(version));
    QGuiApplication::setDesktopFileName(QString::fromStdString(name));
}
