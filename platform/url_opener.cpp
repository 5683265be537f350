// The desktop's URL opener, Qt's: it knows the portal of a sandboxed program, the freedesktop
// opener and the browsers of a desktop without one; the freedesktop opener where Qt has none.
#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

namespace {

std::function<void(const std::string&)>& Replacement() {
    static std::function<void(const std::string&)> opener;
    return opener;
}

// Qt says on the terminal that it found no opener; the caller tells the user more than that.
// Anything else Qt says passes on.
class QuietOpener {
  public:
    QuietOpener() { Previous() = qInstallMessageHandler(Filter); }
    ~QuietOpener() { qInstallMessageHandler(Previous()); }
    QuietOpener(const QuietOpener&) = delete;
    QuietOpener& operator=(const QuietOpener&) = delete;

  private:
    static QtMessageHandler& Previous() {
        static QtMessageHandler previous = nullptr;
        return previous;
    }
    static void Filter(QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (text.startsWith(QLatin1String("Unable to detect")) ||
            text.startsWith(QLatin1String("This plugin does not support"))) {
            return;
        }
        if (Previous() != nullptr) {
            Previous()(type, context, text);
        } else {
            qInstallMessageHandler(nullptr);
            qt_message_output(type, context, text);
            qInstallMessageHandler(Filter);
        }
    }
};

}  // namespace

bool OpenUrl(const std::string& address) {
    if (Replacement()) {
        Replacement()(address);
        return true;
    }
    {
        const QuietOpener quiet;
        if (QDesktopServices::openUrl(QUrl(QString::fromStdString(address)))) return true;
    }
    // Qt's platforms without a desktop of their own (offscreen, eglfs) open nothing; the
    // freedesktop opener still may. It gets the address as one argument, never through a
    // shell, and its complaints stay off the program's terminal.
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({QString::fromStdString(address)});
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    return opener.startDetached();
}

void SetUrlOpener(std::function<void(const std::string&)> opener) {
    Replacement() = std::move(opener);
}
