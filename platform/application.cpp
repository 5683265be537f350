// The one application object of the process.
#include "platform/application.h"

#include <fcntl.h>
#include <unistd.h>
#include <QApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>
#include <csignal>

#include "platform/qt/qt_painting.h"

namespace {
// QApplication keeps a reference to the count for its whole life, past the caller's frame.
int argumentCount = 0;

// Every event passes here, so the layer knows when a paint is under way.
class PlatformApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        const PaintScope scope(event);
        return QApplication::notify(receiver, event);
    }
};
int signalPipe[2] = {-1, -1};

void OnEndSignal(int number) {
    const auto byte = static_cast<char>(number);
    (void)!write(signalPipe[1], &byte, 1);
}

// A session that ends (SIGTERM) or a Ctrl+C (SIGINT) closes the windows as the user would,
// so the settings are saved as on any close. Without a window to close, or at the second
// signal, the signal does what it always does.
void CloseWindowsOnEndSignals() {
    // Kept from the programs the viewer starts (help's opener), and never blocking the
    // handler when signals come faster than the loop reads them.
    if (pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
        char byte = 0;
        if (read(signalPipe[0], &byte, 1) != 1) return;
        const int number = byte;
        std::signal(number, SIG_DFL);
        QList<QPointer<QWidget>> windows;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->isVisible()) windows.append(widget);
        }
        if (windows.isEmpty()) std::raise(number);
        for (const QPointer<QWidget>& widget : windows) {
            if (widget && widget->isVisible()) widget->close();
        }
    });
    struct sigaction action {};
    action.sa_handler = OnEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace

void InitPlatform(int& argc, char** argv) {
    if (QApplication::instance() != nullptr) return;
    argumentCount = argc;
    // The application lives until the process ends and is never destroyed: tearing it down
    // at exit races Qt's own global objects, and the system frees everything anyway.
    auto* app = new PlatformApplication(argumentCount, argv);
    (void)app;
    QApplication::setQuitOnLastWindowClosed(false);
    CloseWindowsOnEndSignals();
    // What is left once Qt has taken its own options.
    argc = argumentCount;
}

void SetProgramIdentity(const std::string& name, const std::string& version) {
    QApplication::setApplicationName(QString::fromStdString(name));
    QApplication::setApplicationVersion(QString::fromStdString(version));
    QGuiApplication::setDesktopFileName(QString::fromStdString(name));
}
