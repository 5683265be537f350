// Loaded into an installed program by the install test (LD_PRELOAD), which has no other way
// to look inside it: once the program's window shows a picture, writes the texts of its
// labels to the file named by PLASH_PROBE_OUT and closes the window, as a user would.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

constexpr int kPollMilliseconds = 50;
constexpr int kGiveUpMilliseconds = 10000;

QStringList LabelTexts() {
    QStringList texts;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        texts << "title=" + top->windowTitle();
        for (const QLabel* label : top->findChildren<QLabel*>()) texts << label->text();
    }
    return texts;
}

void Report(const QStringList& texts) {
    QFile out(qEnvironmentVariable("PLASH_PROBE_OUT"));
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        out.write((texts.join('\n') + '\n').toUtf8());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible()) top->close();
    }
}

void StartProbe() {
    if (qEnvironmentVariableIsEmpty("PLASH_PROBE_OUT")) return;
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [timer, waited = 0]() mutable {
        waited += kPollMilliseconds;
        const QStringList texts = LabelTexts();
        const bool shown = std::any_of(texts.begin(), texts.end(),
                                       [](const QString& t) { return t.startsWith("File: "); });
        if (shown || waited >= kGiveUpMilliseconds) {
            timer->stop();
            Report(texts);
        }
    });
    timer->start(kPollMilliseconds);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
