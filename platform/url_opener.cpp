// The desktop's URL opener: the freedesktop "xdg-open", started detached so nothing waits.
#include "platform/url_opener.h"

#include <QProcess>
#include <QStringList>

namespace {

std::function<void(const std::string&)>& Replacement() {
    static std::function<void(const std::string&)> opener;
    return opener;
}

}  // namespace

void OpenUrl(const std::string& address) {
    if (Replacement()) {
        Replacement()(address);
        return;
    }
    // The address goes to the opener as one argument, never through a shell. A desktop
    // without an opener or a browser shows nothing, not even the opener's complaints on the
    // program's terminal.
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({QString::fromStdString(address)});
    opener.setStandardOutputFile(QProcess::nullDevice());
    opener.setStandardErrorFile(QProcess::nullDevice());
    opener.startDetached();
}

void SetUrlOpener(std::function<void(const std::string&)> opener) {
    Replacement() = std::move(opener);
}
