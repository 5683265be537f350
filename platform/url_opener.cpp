// The desktop's URL opener through Qt, which starts it detached.
#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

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
    // The address is opened as an address, never run: the opener decides what shows it.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (url.isValid()) QDesktopServices::openUrl(url);
}

void SetUrlOpener(std::function<void(const std::string&)> opener) {
    Replacement() = std::move(opener);
}
