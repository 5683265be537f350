// Tooltips realised with Qt's own: the widget's tooltip text is refreshed from the dialog
// just before Qt shows it.
#include <QEvent>
#include <cstring>

#include "platform/qt/qt_tooltips.h"
#include "platform/tooltips.h"
#include "platform/window.h"

namespace {

class ToolTipAsker : public QObject {
  public:
    ToolTipAsker(QWidget* tool, Window* control, int id)
        : QObject(tool), control_(control), id_(id) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip || event->type() == QEvent::Show) {
            static_cast<QWidget*>(watched)->setToolTip(AskToolTipText(control_, id_));
        }
        return false;
    }

  private:
    Window* control_;
    int id_;
};

}  // namespace

QString AskToolTipText(Window* control, int id) {
    if (ToWindow(control) == nullptr) return {};
    NMTTDISPINFOW info;
    info.hdr.hwndFrom = control;
    info.hdr.idFrom = static_cast<std::uintptr_t>(id);
    info.hdr.code = TTN_GETDISPINFOW;
    info.lpszText = info.szText;
    SendMessage(control->parent, WM_NOTIFY, static_cast<WParam>(id),
                reinterpret_cast<LParam>(&info));
    if (info.lpszText == nullptr) return {};
    // A text copied into the buffer ends within it, whatever the handler wrote.
    const std::size_t length = info.lpszText == info.szText
                                   ? strnlen(info.szText, sizeof info.szText)
                                   : std::strlen(info.lpszText);
    return QString::fromUtf8(info.lpszText, static_cast<qsizetype>(length));
}

void AttachToolTip(QWidget* tool, Window* control, int id) {
    tool->installEventFilter(new ToolTipAsker(tool, control, id));
}
