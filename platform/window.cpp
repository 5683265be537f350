// Windows and messages realised with Qt: dialogs are top-level widgets whose Qt events become
// messages for their window procedure, handled one after the other on the UI thread.
#include "platform/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <deque>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_painting.h"
#include "platform/qt/qt_window.h"
#include "resources/embedded_resources.h"

namespace {

// Records are kept for the life of the process so a handle never dangles.
std::deque<Window>& AllWindows() {
    static std::deque<Window> windows;
    return windows;
}

WParam ButtonsOf(Qt::MouseButtons buttons) {
    WParam w = 0;
    if (buttons & Qt::LeftButton) w |= MK_LBUTTON;
    if (buttons & Qt::RightButton) w |= MK_RBUTTON;
    return w;
}

// A control's procedure before anything replaces it.
std::intptr_t ControlClassProc(WindowHandle window, std::uint32_t message, WParam wParam,
                               LParam lParam) {
    // Like the platform's default processing, a child passes the context menu to its parent.
    if (message == WM_CONTEXTMENU) return SendMessage(GetParent(window), message, wParam, lParam);
    const WindowProc classProc = ClassOf(window->kind).proc;
    return classProc != nullptr ? classProc(window, message, wParam, lParam) : 0;
}

// The frame around a dialog's client area, as far as the windowing system tells it.
QSize FrameExtent(QWidget* widget) {
    const QWindow* native = widget->windowHandle();
    if (native == nullptr) return {};
    const QMargins m = native->frameMargins();
    return {m.left() + m.right(), m.top() + m.bottom()};
}

// Like the desktop, a dialog grows no larger than the screens together: a size read from a
// hand-edited file must not ask for gigabytes of window.
QSize BoundedClient(const QWidget* widget, QSize client) {
    const QScreen* screen = widget->screen();
    const QSize largest = screen != nullptr ? screen->virtualSize() : QSize(32767, 32767);
    return client.boundedTo(largest).expandedTo(QSize(1, 1));
}

// A place far off every screen, read from a hand-edited file, is held this far out: the window's
// edges, place plus size, then stay within the range of screen coordinates.
QPoint BoundedPlace(int x, int y) {
    constexpr int kFarthest = 1 << 24;
    return {std::clamp(x, -kFarthest, kFarthest), std::clamp(y, -kFarthest, kFarthest)};
}

void ResizeClient(QWidget* widget, QSize client) {
    widget->resize(BoundedClient(widget, client));
}

bool WithinAPixel(const QRect& a, const QRect& b) {
    return b.isValid() && std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1 &&
           std::abs(a.width() - b.width()) <= 1 && std::abs(a.height() - b.height()) <= 1;
}

// A Wayland client can neither place its window nor learn where the compositor put it.
bool CanPlaceWindows() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// How often a shown window's placement is looked at until it holds; how long an exposed
// window may stay unframed before it is taken to have no frame (no window manager); how long
// to wait for the window manager to carry out a request before asking again; how long after
// the window is exposed, or shown at all, placement is followed. A busy machine may take
// seconds to map a window: the wait for that is counted apart.
constexpr int kSettleStepMs = 10;
constexpr int kFrameWaitMs = 400;
constexpr int kReapplyMs = 150;
constexpr int kSettleBudgetMs = 4000;
constexpr int kExposeBudgetMs = 60000;
constexpr int kSettledSteps = 3;
// A window manager that keeps a window from the asked rectangle (one larger than the screen,
// say) is asked this often, then left to its choice.
constexpr int kMostRequests = 3;

void KeepReachable(Window* window);
void ShowWhereInReach(QWidget* control);

constexpr Qt::WindowFlags kOwnedFlags = Qt::Dialog | Qt::WindowTitleHint |
                                        Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                        Qt::WindowCloseButtonHint;

class DialogWidget : public QWidget {
  public:
    // An owner's widget as parent makes the dialog transient for it (Wayland's parent of a
    // toplevel). X11 marks only dialogs transient, and only a transient window is stacked above
    // its owner and minimised and restored with it; it keeps the buttons of a main window.
    DialogWidget(Window* window, QWidget* owner)
        : QWidget(owner, owner != nullptr ? kOwnedFlags : Qt::Window), window_(window) {
        // A main window is a frame to assistive technology, an owned one a dialog; both are
        // named by their captions.
        SetAccessibleRole(this, owner != nullptr ? QAccessible::Dialog : QAccessible::Window);
        setMouseTracking(true);
        setAttribute(Qt::WA_DeleteOnClose, false);
        settle_.setInterval(kSettleStepMs);
        connect(&settle_, &QTimer::timeout, this, [this] { Settle(); });
    }
    // Follows the placement asked for until the framed window holds it. Runs from the loop,
    // never inside a paint: the resize it makes lays the dialog out and repaints it.
    void StartSettling() {
        if (!isVisible() || settle_.isActive() || window_->embedded) return;
        if (!window_->pendingPlace && !window_->pendingOuter.isValid()) return;
        settling_.start();
        exposed_.invalidate();
        applied_.invalidate();
        steady_ = 0;
        requests_ = 0;
        settle_.start();
    }

  protected:
    void showEvent(QShowEvent* event) override {
        QWidget::showEvent(event);
        StartSettling();
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        DockBars(window_);
        ReportClientSize(window_);
    }
    void changeEvent(QEvent* event) override {
        QWidget::changeEvent(event);
        if (event->type() != QEvent::WindowStateChange) return;
        FollowFullScreen(window_);
        ReportClientSize(window_);
    }
    // Full screen shows its one control on black; the control covers its own part.
    void paintEvent(QPaintEvent* event) override {
        if (window_->bareFullScreen) QPainter(this).fillRect(event->rect(), Qt::black);
    }
    void closeEvent(QCloseEvent* event) override {
        // The dialog decides: the default processing of WM_CLOSE destroys it.
        event->ignore();
        SendMessage(window_, WM_CLOSE, 0, 0);
    }
    void mousePressEvent(QMouseEvent* event) override {
        Mouse(event, WM_LBUTTONDOWN, WM_RBUTTONDOWN);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        Mouse(event, WM_LBUTTONUP, WM_RBUTTONUP);
        RequestMenuOnRelease(window_, *event, rect());
    }
    // The menu keys ask (MenuKeyFilter); a right click asks on its release.
    void contextMenuEvent(QContextMenuEvent* event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent* event) override {
        const QPoint p = event->position().toPoint();
        SendMessage(window_, WM_MOUSEMOVE, ButtonsOf(event->buttons()), MakeLParam(p.x(), p.y()));
    }

  private:
    void Settle() {
        QWindow* native = windowHandle();
        // A window the user maximised or minimised meanwhile keeps what the user chose.
        if (!isVisible() || native == nullptr || settling_.elapsed() > kExposeBudgetMs ||
            (exposed_.isValid() && exposed_.elapsed() > kSettleBudgetMs) ||
            (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
            Settled();
            return;
        }
        if (!native->isExposed()) return;
        if (!exposed_.isValid()) exposed_.start();
        const QSize frame = FrameExtent(this);
        if (!window_->frameKnown && frame.isEmpty() && exposed_.elapsed() < kFrameWaitMs) return;
        if (!window_->frameKnown) {
            window_->frameKnown = true;
            // Reachable as framed: the frame is known now.
            KeepReachable(window_);
        }
        const bool sized = !window_->pendingOuter.isValid() ||
                           size() == BoundedClient(this, window_->pendingOuter - frame);
        const bool placed = !window_->pendingPlace || !CanPlaceWindows() ||
                            frameGeometry().topLeft() == *window_->pendingPlace;
        if (sized && placed) {
            if (++steady_ >= kSettledSteps) Settled();
            return;
        }
        steady_ = 0;
        // The window manager answers a request in its own time; ask again only when it let
        // one pass without carrying it out.
        if (applied_.isValid() && applied_.elapsed() < kReapplyMs) return;
        if (requests_++ == kMostRequests) {
            Settled();
            return;
        }
        applied_.start();
        if (!sized) ResizeClient(this, window_->pendingOuter - frame);
        if (!placed) move(*window_->pendingPlace);
    }
    void Settled() {
        settle_.stop();
        // What was asked for, as far as the window came to hold it.
        QRect held = frameGeometry();
        if (!CanPlaceWindows()) held.moveTopLeft(window_->askedPlace);
        QRect asked = held;
        if (window_->pendingPlace) asked.moveTopLeft(*window_->pendingPlace);
        if (window_->pendingOuter.isValid()) {
            const QSize frame = FrameExtent(this);
            asked.setSize(BoundedClient(this, window_->pendingOuter - frame) + frame);
        }
        window_->heldOuter = WithinAPixel(held, asked) ? asked : QRect();
        window_->pendingOuter = QSize();
        window_->pendingPlace.reset();
    }

    void Mouse(QMouseEvent* event, std::uint32_t left, std::uint32_t right) {
        const QPoint p = event->position().toPoint();
        const std::uint32_t message = event->button() == Qt::RightButton ? right : left;
        if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
        SendMessage(window_, message, ButtonsOf(event->buttons()), MakeLParam(p.x(), p.y()));
    }
    Window* window_;
    QTimer settle_;
    QElapsedTimer settling_;
    QElapsedTimer exposed_;
    QElapsedTimer applied_;
    int steady_ = 0;
    int requests_ = 0;
};

// The frame around a dialog's client area: its own once framed, else that of a dialog the
// window manager has framed already, the best guess before the window is shown.
QMargins FrameOf(const QWidget* widget) {
    if (const QWindow* native = widget->windowHandle()) {
        if (!native->frameMargins().isNull()) return native->frameMargins();
    }
    for (const Window& other : AllWindows()) {
        if (!other.isDialog || !other.frameKnown || other.destroyed || other.widget.isNull())
            continue;
        if (const QWindow* native = other.widget->windowHandle()) {
            if (!native->frameMargins().isNull()) return native->frameMargins();
        }
    }
    return {};
}

// A window that opens or grows partly off every screen, or larger than the room for windows, is
// moved (and, only when it must, shrunk) so that a person can reach all of it; a reachable
// place stays as it is, and what the window is asked to hold is what it reports and saves. Where
// the platform places windows itself (Wayland), only the size is held to the screen.
void KeepReachable(Window* window) {
    QWidget* widget = window->widget;
    if (window->embedded) return;
    // A window the user maximised, minimised or made full screen keeps what the user chose.
    if (widget->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return;
    const QMargins frame = FrameOf(widget);
    const QSize frameSize(frame.left() + frame.right(), frame.top() + frame.bottom());
    const QSize size = window->pendingOuter.isValid()
                           ? BoundedClient(widget, window->pendingOuter - frameSize) + frameSize
                           : widget->size() + frameSize;
    QPoint place = window->askedPlace;
    if (window->pendingPlace) {
        place = *window->pendingPlace;
    } else if (CanPlaceWindows()) {
        place = widget->frameGeometry().topLeft();
    }
    const QRect outer(place, size);
    QRect reach;
    if (CanPlaceWindows()) {
        QList<QRect> areas;
        for (const QScreen* screen : QGuiApplication::screens())
            areas << screen->availableGeometry();
        reach = ReachableOuter(outer, areas);
    } else {
        const QScreen* screen = widget->screen();
        reach = QRect(place, screen != nullptr ? size.boundedTo(screen->availableSize()) : size);
    }
    if (reach == outer) return;
    window->heldOuter = QRect();
    if (reach.topLeft() != outer.topLeft()) {
        window->askedPlace = reach.topLeft();
        window->pendingPlace = reach.topLeft();
        widget->move(reach.topLeft());
    }
    if (reach.size() != outer.size()) {
        ResizeClient(widget, reach.size() - frameSize);
        window->pendingOuter = reach.size();
    }
    static_cast<DialogWidget*>(widget)->StartSettling();
}

// A control moved wholly left of or above its dialog's client area (the trackbar panel hides
// so) can be seen at no size of the window: it is not showing, for the keyboard and for
// assistive technology alike, until it comes back.
void ShowWhereInReach(QWidget* control) {
    const QRect place = control->geometry();
    const bool beyondLeft = place.x() < 0 && place.x() + place.width() <= 0;
    const bool beyondTop = place.y() < 0 && place.y() + place.height() <= 0;
    control->setVisible(!beyondLeft && !beyondTop);
}

void DefaultDialogProcessing(Window* window, std::uint32_t message) {
    if (message == WM_CLOSE) DestroyWindow(window);
}

QWidget* TopLevelOf(Window* window) {
    Window* w = window;
    while (w != nullptr && !w->isDialog) w = w->parent;
    return w != nullptr ? w->widget.data() : nullptr;
}

}  // namespace

Window* ToWindow(WindowHandle handle) {
    if (handle == nullptr || handle->destroyed || handle->widget.isNull()) return nullptr;
    return handle;
}

void ReportClientSize(Window* window) {
    if (window == nullptr || !window->isDialog || window->destroyed) return;
    const Rect client = GetClientRect(window);
    const bool minimized = IsIconic(window);
    if (!window->procConnected) return;
    if (client.right == window->reportedW && client.bottom == window->reportedH &&
        minimized == window->reportedMinimized) {
        return;
    }
    window->reportedW = client.right;
    window->reportedH = client.bottom;
    window->reportedMinimized = minimized;
    const WParam kind = minimized          ? SIZE_MINIMIZED
                        : IsZoomed(window) ? SIZE_MAXIMIZED
                                           : SIZE_RESTORED;
    SendMessage(window, WM_SIZE, kind, MakeLParam(client.right, client.bottom));
}

void RequestMenuOnRelease(Window* window, const QMouseEvent& release, const QRect& client) {
    // The procedure that took WM_RBUTTONUP may have destroyed the window.
    if (release.button() != Qt::RightButton || ToWindow(window) == nullptr) return;
    if (!client.contains(release.position().toPoint())) return;
    const QPoint p = release.globalPosition().toPoint();
    SendMessage(window, WM_CONTEXTMENU, reinterpret_cast<WParam>(window), MakeLParam(p.x(), p.y()));
}

Window* DialogOf(const QWidget* top) {
    for (Window& window : AllWindows()) {
        if (window.isDialog && ToWindow(&window) != nullptr && window.widget == top) return &window;
    }
    return nullptr;
}

QIcon ResourceIcon(const std::string& name, QSize size) {
    QIcon icon;
    for (std::span<const std::uint8_t> png : FindResourceImages(name)) {
        QPixmap pixmap;
        if (!pixmap.loadFromData(png.data(), static_cast<uint>(png.size()), "PNG")) continue;
        if (size.isValid() && pixmap.size() != size)
            pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        icon.addPixmap(pixmap);
    }
    return icon;
}

WindowHandle CreateDialogWindow(const std::string& caption, std::uint32_t /*style*/, int x, int y,
                                int clientW, int clientH, WindowHandle owner) {
    InstallDialogKeys();
    Window& window = AllWindows().emplace_back();
    window.isDialog = true;
    Window* ownerWindow = ToWindow(owner);
    auto* widget =
        new DialogWidget(&window, ownerWindow != nullptr ? ownerWindow->widget : nullptr);
    window.widget = widget;
    widget->setWindowTitle(QString::fromStdString(caption));
    const QPoint place = BoundedPlace(x, y);
    if (CanPlaceWindows()) widget->move(place);
    window.askedPlace = place;
    window.pendingPlace = place;
    widget->resize(std::max(clientW, 1), std::max(clientH, 1));
    widget->winId();  // a native window from the start, so its frame is known early
    if (ownerWindow != nullptr) {
        window.parent = ownerWindow;
        ownerWindow->owned.push_back(&window);
    }
    return &window;
}

WindowHandle AddControl(WindowHandle dialog, ControlKind kind, int id, const std::string& text,
                        std::uint32_t style, int x, int y, int w, int h) {
    Window* parent = ToWindow(dialog);
    if (parent == nullptr) return nullptr;
    Window& window = AllWindows().emplace_back();
    window.parent = parent;
    window.kind = kind;
    window.id = id;
    window.style = style;
    window.proc = ControlClassProc;
    const ControlClass& controlClass = ClassOf(kind);
    QWidget* widget = controlClass.create(&window, parent->widget, text);
    window.widget = widget;
    parent->children.push_back(&window);
    if (controlClass.dock != Dock::None) {
        DockBars(parent);
    } else {
        widget->setGeometry(x, y, std::max(w, 0), std::max(h, 0));
    }
    widget->show();
    ShowWhereInReach(widget);
    return &window;
}

WindowHandle GetDlgItem(WindowHandle dialog, int id) {
    Window* parent = ToWindow(dialog);
    if (parent == nullptr) return nullptr;
    for (Window* child : parent->children) {
        if (child->id == id && ToWindow(child) != nullptr) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(WindowHandle window) {
    return ToWindow(window) != nullptr ? window->id : 0;
}

WindowHandle GetParent(WindowHandle window) {
    Window* w = ToWindow(window);
    return w != nullptr ? ToWindow(w->parent) : nullptr;
}

bool IsWindow(WindowHandle window) {
    return ToWindow(window) != nullptr;
}

namespace {

// WM_INITDIALOG, then one WM_SIZE, then shown; false when the dialog went on the way.
bool StartDialog(Window* window, WindowProc proc) {
    window->proc = proc;
    // What the initialisation itself causes (a resize, say) does not reach the procedure.
    proc(window, WM_INITDIALOG, 0, 0);
    if (ToWindow(window) == nullptr) return false;
    window->procConnected = true;
    ReportClientSize(window);
    if (ToWindow(window) == nullptr) return false;
    KeepReachable(window);
    window->widget->show();
    return true;
}

}  // namespace

void ShowModelessDialog(WindowHandle dialog, WindowProc proc) {
    if (Window* window = ToWindow(dialog)) StartDialog(window, proc);
}

int RunModalDialog(WindowHandle dialog, WindowProc proc) {
    Window* window = ToWindow(dialog);
    if (window == nullptr || !StartDialog(window, proc)) return 0;
    QEventLoop loop;
    window->modalLoop = &loop;
    if (ToWindow(window) != nullptr) loop.exec();
    window->modalLoop = nullptr;
    return 0;
}

void DestroyWindow(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    // Each owned window takes itself off the list as it goes.
    const std::vector<Window*> owned = window->owned;
    for (Window* ownedWindow : owned) DestroyWindow(ownedWindow);
    SendMessage(window, WM_DESTROY, 0, 0);
    for (auto& [id, timer] : window->timers) delete timer;
    window->timers.clear();
    for (Window* child : window->children) child->destroyed = true;
    window->destroyed = true;
    if (Window* owner = window->isDialog ? window->parent : nullptr) {
        std::erase(owner->owned, window);
    }
    QWidget* widget = window->widget.data();
    widget->hide();
    widget->deleteLater();
    if (window->modalLoop != nullptr) window->modalLoop->quit();
}

std::intptr_t SendMessage(WindowHandle handle, std::uint32_t message, WParam wParam,
                          LParam lParam) {
    Window* window = ToWindow(handle);
    // WM_DESTROY reaches a window that is on its way out.
    if (window == nullptr) return 0;
    if (window->isDialog) {
        std::intptr_t result = 0;
        if (window->proc != nullptr && window->procConnected) {
            result = window->proc(window, message, wParam, lParam);
        }
        if (ToWindow(window) != nullptr) DefaultDialogProcessing(window, message);
        return result;
    }
    return window->proc != nullptr ? window->proc(window, message, wParam, lParam) : 0;
}

bool PostMessage(WindowHandle handle, std::uint32_t message, WParam wParam, LParam lParam) {
    if (ToWindow(handle) == nullptr) return false;
    QTimer::singleShot(0, qApp, [handle, message, wParam, lParam] {
        SendMessage(handle, message, wParam, lParam);
    });
    return true;
}

WindowProc SetWindowProc(WindowHandle handle, WindowProc proc) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return nullptr;
    return std::exchange(window->proc, proc);
}

std::intptr_t CallWindowProc(WindowProc proc, WindowHandle window, std::uint32_t message,
                             WParam wParam, LParam lParam) {
    return proc != nullptr ? proc(window, message, wParam, lParam) : 0;
}

void SetWindowIcons(WindowHandle handle, const std::string& iconName) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    window->widget->setWindowIcon(ResourceIcon(iconName));
}

void SetWindowText(WindowHandle handle, const std::string& text) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    if (window->isDialog) {
        window->widget->setWindowTitle(QString::fromStdString(text));
    } else {
        SetControlText(window, text);
    }
}

void SetControlName(WindowHandle handle, const std::string& text) {
    if (Window* window = ToWindow(handle))
        window->widget->setAccessibleName(QString::fromStdString(text));
}

void SetControlNote(WindowHandle handle, const std::string& text) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    const QString note = QString::fromStdString(text);
    window->widget->setToolTip(note);
    window->widget->setAccessibleDescription(note);
}

std::string GetWindowText(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return {};
    if (window->isDialog) return window->widget->windowTitle().toStdString();
    return ControlText(window);
}

Rect GetWindowRect(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return {};
    QWidget* widget = window->widget;
    QRect r;
    if (window->isDialog) {
        r = widget->frameGeometry();
        // What was asked for until the window holds it, so a close in between stores that.
        if (!CanPlaceWindows()) r.moveTopLeft(window->askedPlace);
        if (widget->devicePixelRatioF() != 1.0 && WithinAPixel(r, window->heldOuter)) {
            r = window->heldOuter;
        }
        if (window->pendingPlace) r.moveTopLeft(*window->pendingPlace);
        if (window->pendingOuter.isValid()) {
            r.setSize(BoundedClient(widget, window->pendingOuter - FrameExtent(widget)) +
                      FrameExtent(widget));
        }
    } else {
        r = QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

Rect GetClientRect(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return {};
    if (window->isDialog && window->widget->isMinimized()) return {};
    const QSize size = ClientSizeOf(window);
    return {0, 0, size.width(), size.height()};
}

void SetWindowPos(WindowHandle handle, int x, int y, int w, int h, std::uint32_t flags) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    QWidget* widget = window->widget;
    const QPoint place = BoundedPlace(x, y);
    if (!window->isDialog) {
        if ((flags & SWP_NOMOVE) == 0) widget->move(place);
        if ((flags & SWP_NOSIZE) == 0) widget->resize(std::max(w, 0), std::max(h, 0));
        ShowWhereInReach(widget);
        return;
    }
    // Until the window manager has framed the window, the frame is unknown: what is asked
    // for is applied again once it is known, and followed until the window holds it.
    window->heldOuter = QRect();
    if ((flags & SWP_NOMOVE) == 0) {
        window->askedPlace = place;
        if (CanPlaceWindows()) widget->move(place);
        window->pendingPlace = place;
    }
    if ((flags & SWP_NOSIZE) == 0) {
        // The outer size includes the frame; the widget's own size is the client area.
        ResizeClient(widget, QSize(w, h) - FrameExtent(widget));
        window->pendingOuter = QSize(w, h);
    }
    if (widget->isVisible()) KeepReachable(window);
    static_cast<DialogWidget*>(widget)->StartSettling();
}

void SetClientAreaSize(WindowHandle handle, int w, int h) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    window->pendingOuter = QSize();  // the newer size holds
    window->heldOuter = QRect();
    ResizeClient(window->widget, QSize(w, h));
    if (window->widget->isVisible()) KeepReachable(window);
}

bool IsZoomed(WindowHandle handle) {
    Window* window = ToWindow(handle);
    return window != nullptr && window->widget->isMaximized();
}

bool IsIconic(WindowHandle handle) {
    Window* window = ToWindow(handle);
    return window != nullptr && window->widget->isMinimized();
}

void ShowWindow(WindowHandle handle, ShowCommand command) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    QWidget* widget = window->widget;
    switch (command) {
        case ShowCommand::Normal:
        case ShowCommand::Restore:
            widget->showNormal();
            break;
        case ShowCommand::Minimize:
            widget->showMinimized();
            break;
        case ShowCommand::Maximize:
            widget->showMaximized();
            break;
    }
}

void RedrawWindow(WindowHandle handle) {
    if (Window* window = ToWindow(handle)) RepaintNowOrAfter(window->widget);
}

void ProcessPendingMessages() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void ProcessMessagesFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(std::max(milliseconds, 0), &loop, &QEventLoop::quit);
    loop.exec();
}

void RunLater(int milliseconds, std::function<void()> function) {
    QTimer::singleShot(std::max(milliseconds, 0), qApp, std::move(function));
}

std::optional<InjectionPlace> InjectionPlaceOf(WindowHandle handle, int x, int y) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return std::nullopt;
    QWidget* top = TopLevelOf(window);
    if (top == nullptr || top->windowHandle() == nullptr) return std::nullopt;
    return InjectionPlace{top, ClientWidgetOf(window)->mapTo(top, QPoint(x, y))};
}

void InjectMouse(WindowHandle handle, MouseAction action, int x, int y, WParam buttons) {
    const std::optional<InjectionPlace> place = InjectionPlaceOf(handle, x, y);
    if (!place) return;
    QWidget* top = place->top;
    const QPoint local = place->local;
    const QPoint global = top->mapToGlobal(local);
    Qt::MouseButtons held;
    if (buttons & MK_LBUTTON) held |= Qt::LeftButton;
    if (buttons & MK_RBUTTON) held |= Qt::RightButton;
    const Qt::MouseButton button = action == MouseAction::Move ? Qt::NoButton
                                   : (buttons & MK_RBUTTON)    ? Qt::RightButton
                                                               : Qt::LeftButton;
    QEvent::Type type = QEvent::MouseMove;
    if (action == MouseAction::Press) type = QEvent::MouseButtonPress;
    if (action == MouseAction::Release) {
        type = QEvent::MouseButtonRelease;
        held &= ~button;
    }
    QMouseEvent event(type, QPointF(local), QPointF(local), QPointF(global), button, held,
                      Qt::NoModifier);
    QApplication::sendEvent(top->windowHandle(), &event);
}

void InjectWheel(WindowHandle handle, int x, int y, int dx, int dy) {
    const std::optional<InjectionPlace> place = InjectionPlaceOf(handle, x, y);
    if (!place) return;
    QWidget* top = place->top;
    const QPoint local = place->local;
    QWheelEvent event(QPointF(local), QPointF(top->mapToGlobal(local)), QPoint(), QPoint(dx, dy),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(top->windowHandle(), &event);
}
