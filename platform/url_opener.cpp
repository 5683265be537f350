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
    // without an opener shows nothing.
    QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(address)});
}

void SetUrlOpener(std::function<void(const std::string&)> opener) {
    Replacement() = std::move(opener);
}
