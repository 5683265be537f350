// Loaded into a program the install or start-up test runs (LD_PRELOAD), which has no other way
// to look inside it: once the program's window shows what PLASH_PROBE_WAIT names (the start
// of a label's text or of a tooltip; any shown window when empty), presses the toolbar button that
// PLASH_PROBE_PRESS names, if any, and waits for the labels to change; then writes what it
// sees to the file named by PLASH_PROBE_OUT and closes the window, as a user would, unless
// PLASH_PROBE_KEEP_OPEN is set: then the window stays for the test to end the program its way.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <set>

namespace {

constexpr int kPollMilliseconds = 50;
constexpr int kGiveUpMilliseconds = 10000;
// A window without a label to wait for is looked at once it has had time to paint.
constexpr int kSettleMilliseconds = 500;

QList<QWidget*> ShownWindows() {
    QList<QWidget*> shown;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) shown << top;
    }
    return shown;
}

int DistinctColours(QWidget* window) {
    // A window the compositor has not shown yet has nothing to paint into.
    if (window->windowHandle() == nullptr || !window->windowHandle()->isExposed()) return 0;
    const QImage image = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        colours.insert(row, row + image.width());
    }
    return static_cast<int>(colours.size());
}

// One line per fact: the window's title and colours, the desktop entry, every label's text.
QStringList WhatIsShown() {
    QStringList lines{"desktop=" + QGuiApplication::desktopFileName()};
    for (QWidget* top : ShownWindows()) {
        lines << "title=" + top->windowTitle();
        lines << "colours=" + QString::number(DistinctColours(top));
        for (const QLabel* label : top->findChildren<QLabel*>()) lines << label->text();
    }
    return lines;
}

void Report(const QStringList& lines) {
    QFile out(qEnvironmentVariable("PLASH_PROBE_OUT"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write((lines.join('\n') + '\n').toUtf8());
    if (!qEnvironmentVariableIsEmpty("PLASH_PROBE_KEEP_OPEN")) return;
    for (QWidget* top : ShownWindows()) top->close();
}

QStringList Labels() {
    QStringList texts;
    for (QWidget* top : ShownWindows()) {
        for (const QLabel* label : top->findChildren<QLabel*>()) texts << label->text();
    }
    return texts;
}

bool Press(const QString& text) {
    for (QWidget* top : ShownWindows()) {
        for (QToolButton* button : top->findChildren<QToolButton*>()) {
            if (button->text() != text) continue;
            button->click();
            return true;
        }
    }
    return false;
}

// A label's text, or a widget's tooltip (the display's says why a picture could not be read),
// that starts so.
bool Shows(const QString& start) {
    for (QWidget* top : ShownWindows()) {
        for (const QLabel* label : top->findChildren<QLabel*>()) {
            if (label->text().startsWith(start)) return true;
        }
        for (const QWidget* widget : top->findChildren<QWidget*>()) {
            if (!widget->toolTip().isEmpty() && widget->toolTip().startsWith(start)) return true;
        }
    }
    return false;
}

void StartProbe() {
    if (qEnvironmentVariableIsEmpty("PLASH_PROBE_OUT")) return;
    const QString awaited = qEnvironmentVariable("PLASH_PROBE_WAIT");
    const QString press = qEnvironmentVariable("PLASH_PROBE_PRESS");
    // What a label starts with once the press had its effect (a picture decoded meanwhile).
    const QString then = qEnvironmentVariable("PLASH_PROBE_THEN");
    auto* timer = new QTimer(qApp);
    QObject::connect(
        timer, &QTimer::timeout, [=, waited = 0, shownFor = 0, before = QStringList()]() mutable {
            waited += kPollMilliseconds;
            if (!ShownWindows().isEmpty()) shownFor += kPollMilliseconds;
            bool ready = awaited.isEmpty() ? shownFor >= kSettleMilliseconds : Shows(awaited);
            if (ready && !press.isEmpty()) {
                // Pressed once; ready again when what the labels say has changed.
                if (before.isEmpty()) {
                    before = Labels();
                    if (Press(press)) return;
                }
                ready = Labels() != before && (then.isEmpty() || Shows(then));
            }
            if (ready || waited >= kGiveUpMilliseconds) {
                timer->stop();
                Report(WhatIsShown());
            }
        });
    timer->start(kPollMilliseconds);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
