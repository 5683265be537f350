// Dropped files, taken by an event filter on the dialog's widget: Qt hands a drag to the
// nearest widget that accepts drops, so a drag over any control reaches the dialog.
#include "platform/drops.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWindow>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_window.h"

namespace {

// Existing local files, not folders: what the open-file dialog could have chosen.
std::vector<std::string> LocalFiles(const QMimeData* data) {
    std::vector<std::string> files;
    // An empty list stands for a refusal in both callers, so null data and a drag of plain text
    // end here.
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        // One unusable entry does not spoil the rest: a folder dragged with two pictures gives two
        // paths, the folder alone gives none and is refused.
        if (info.exists() && !info.isDir()) files.push_back(info.absoluteFilePath().toStdString());
    }
    return files;
}

// The picture is read, never moved: a file manager deletes the source of a move.
bool TakeAsCopy(QDropEvent* event) {
    // A source that offers only a move or a link is refused, and the event is left untouched for
    // the caller to ignore.
    if ((event->possibleActions() & Qt::CopyAction) == 0) return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

// A child of the dialog's widget, which deletes it; the window is only borrowed.
class DropFilter : public QObject {
  public:
    DropFilter(Window* window, QObject* parent) : QObject(parent), window_(window) {
        setObjectName(kName);
    }
    // Found again by name: without its own meta object, a cast cannot tell it from others.
    static constexpr const char* kName = "plash-drop-filter";

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::DragEnter:
            case QEvent::DragMove: {
                // Qt's enter and move events both derive from QDropEvent, so one cast serves the
                // two cases.
                auto* drag = static_cast<QDropEvent*>(event);
                if (LocalFiles(drag->mimeData()).empty() || !TakeAsCopy(drag)) drag->ignore();
                // True even for a refused drag: the widget's own handlers would otherwise see the
                // event and could change the answer.
                return true;
            }
            case QEvent::Drop: {
                auto* drop = static_cast<QDropEvent*>(event);
                std::vector<std::string> files = LocalFiles(drop->mimeData());
                if (files.empty() || !TakeAsCopy(drop)) {
                    drop->ignore();
                    return true;
                }
                // The message carries the address of this local list, which dies on return; a
                // handler keeps the paths by copying them through DroppedFiles.
                SendMessage(window_, WM_DROPFILES, reinterpret_cast<WParam>(&files), 0);
                return true;
            }
            default:
                return QObject::eventFilter(watched, event);
        }
    }

  private:
    Window* window_;
};

}  // namespace

void DragAcceptFiles(WindowHandle dialog, bool accept) {
    Window* window = ToWindow(dialog);
    if (window == nullptr || !window->isDialog) return;
    QWidget* widget = window->widget;
    QObject* filter = widget->findChild<QObject*>(DropFilter::kName, Qt::FindDirectChildrenOnly);
    // The lookup by name makes repeated calls harmless: a second accept finds the first filter and
    // adds none.
    if (accept && filter == nullptr) widget->installEventFilter(new DropFilter(window, widget));
    // Deleting a QObject also takes it off the widget's event filters.
    if (!accept && filter != nullptr) delete filter;
    widget->setAcceptDrops(accept);
}

std::vector<std::string> DroppedFiles(WParam drop) {
    const auto* files = reinterpret_cast<const std::vector<std::string>*>(drop);
    return files != nullptr ? *files : std::vector<std::string>{};
}

bool InjectDrop(WindowHandle handle, int x, int y, const std::vector<std::string>& urls) {
    const std::optional<InjectionPlace> place = InjectionPlaceOf(handle, x, y);
    if (!place) return false;
    QWidget* top = place->top;
    QWindow* native = top->windowHandle();
    const QPoint at = place->local;
    QMimeData data;
    QList<QUrl> list;
    for (const std::string& url : urls) list.append(QUrl(QString::fromStdString(url)));
    data.setUrls(list);
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;

    QDragEnterEvent enter(at, offered, &data, Qt::NoButton, Qt::NoModifier);
    // Sent to the native window, not the widget, so Qt itself finds the widget that accepts drops.
    QApplication::sendEvent(native, &enter);
    QDragMoveEvent move(at, offered, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(native, &move);
    if (!move.isAccepted()) {
        // Ends the refused drag, so Qt does not keep a widget as its target.
        QDragLeaveEvent leave;
        QApplication::sendEvent(native, &leave);
        return false;
    }
    QDropEvent drop(QPointF(at), offered, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(native, &drop);
    // All three actions were offered, so this also checks that the filter chose the copy.
    return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
}
