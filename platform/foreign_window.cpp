// Windows in another program's window and on the desktop's background. The X server is asked
// through a connection of our own: Qt knows a foreign window's id but not its size, nor when it
// goes, and says nothing of a window of ours that is covered.
#include "platform/foreign_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/qt/qt_surface.h"
#include "platform/qt/qt_window.h"

namespace {

// One connection for the process, opened on first use and kept to its end.
struct XConnection {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    QSocketNotifier* notifier = nullptr;
    int screen = 0;
    // The window that owns the desktop background's selection while we show it.
    xcb_window_t claimer = 0;
    void (*onLost)() = nullptr;
};

// A window whose events we follow: the foreign window a dialog fills, or a desktop dialog of our
// own whose visibility counts.
struct Watched {
    xcb_window_t window = 0;
    Window* dialog = nullptr;
    bool foreign = false;  // the dialog fills it; else it is the dialog's own
    void (*onGone)() = nullptr;
    bool seen = true;
    bool statesAsked = false;
};

// Qt's QXcbWindow::Desktop, as the window property it reads.
constexpr int kXcbDesktopType = 1 << 1;

void AskDesktopStates(xcb_window_t window);

std::vector<Watched>& WatchedWindows() {
    static std::vector<Watched> windows;
    return windows;
}

void Fill(Window* dialog, int width, int height) {
    if (ToWindow(dialog) == nullptr || width <= 0 || height <= 0) return;
    dialog->widget->setGeometry(0, 0, width, height);
}

void Vanished(Watched& watched) {
    // Qt may still have asked for our window inside it: the errors that come back are expected.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.warning=false"));
    if (watched.onGone != nullptr) std::exchange(watched.onGone, nullptr)();
}

XConnection* Connection();

void HandleEvent(const xcb_generic_event_t* event) {
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_SELECTION_CLEAR) {
        XConnection* x = Connection();
        const auto* clear = reinterpret_cast<const xcb_selection_clear_event_t*>(event);
        if (x != nullptr && clear->owner == x->claimer && x->onLost != nullptr)
            std::exchange(x->onLost, nullptr)();
        return;
    }
    for (Watched& watched : WatchedWindows()) {
        if (type == XCB_CONFIGURE_NOTIFY) {
            const auto* configure = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
            if (watched.foreign && configure->window == watched.window)
                Fill(watched.dialog, configure->width, configure->height);
        } else if (type == XCB_DESTROY_NOTIFY) {
            const auto* destroy = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
            if (watched.foreign && destroy->window == watched.window) Vanished(watched);
        } else if (type == XCB_VISIBILITY_NOTIFY || type == XCB_UNMAP_NOTIFY ||
                   type == XCB_MAP_NOTIFY) {
            const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
            if (watched.foreign || visibility->window != watched.window) continue;
            if (type == XCB_MAP_NOTIFY && !watched.statesAsked) {
                watched.statesAsked = true;
                AskDesktopStates(watched.window);
            }
            bool seen = watched.seen;
            if (type == XCB_VISIBILITY_NOTIFY) {
                seen = visibility->state != XCB_VISIBILITY_FULLY_OBSCURED;
            } else {
                // Unmapped windows get no visibility events; mapped again, one follows.
                seen = type == XCB_MAP_NOTIFY ? seen : false;
            }
            if (seen == watched.seen) continue;
            watched.seen = seen;
            if (ToWindow(watched.dialog) != nullptr)
                SendMessage(watched.dialog, WM_SHOWWINDOW, seen ? 1 : 0, 0);
        }
    }
}

void ReadEvents(XConnection& x) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(x.connection)) {
        HandleEvent(event);
        std::free(event);
    }
}

XConnection* Connection() {
    static std::unique_ptr<XConnection> x;
    if (x) return x->connection != nullptr ? x.get() : nullptr;
    x = std::make_unique<XConnection>();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    // The display Qt opened, -display included.
    const QByteArray display = qgetenv("DISPLAY");
    int screenNumber = 0;
    xcb_connection_t* connection =
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return nullptr;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) xcb_screen_next(&screens);
    x->connection = connection;
    x->root = screens.data->root;
    x->screen = screenNumber;
    x->notifier =
        new QSocketNotifier(xcb_get_file_descriptor(connection), QSocketNotifier::Read, qApp);
    XConnection* raw = x.get();
    QObject::connect(x->notifier, &QSocketNotifier::activated, qApp, [raw] { ReadEvents(*raw); });
    return raw;
}

struct Geometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The window's size and its place on the root window; nothing when the id names no window.
std::optional<Geometry> GeometryOf(XConnection& x, xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, window), nullptr),
        &std::free);
    if (!geometry) return std::nullopt;
    Geometry g{0, 0, geometry->width, geometry->height};
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
        xcb_translate_coordinates_reply(
            x.connection, xcb_translate_coordinates(x.connection, window, x.root, 0, 0), nullptr),
        &std::free);
    if (at) {
        g.x = at->dst_x;
        g.y = at->dst_y;
    }
    return g;
}

void SelectEvents(XConnection& x, xcb_window_t window, std::uint32_t mask) {
    xcb_change_window_attributes(x.connection, window, XCB_CW_EVENT_MASK, &mask);
}

xcb_atom_t Atom(XConnection& x, const char* name) {
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            x.connection,
            xcb_intern_atom(x.connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The selection whose owner shows the display's desktop background, as window managers and
// compositing managers claim theirs.
xcb_atom_t BackgroundSelection(XConnection& x) {
    const std::string name = "_PLASHWELL_BACKGROUND_S" + std::to_string(x.screen);
    return Atom(x, name.c_str());
}

xcb_window_t OwnerOf(XConnection& x, xcb_atom_t selection) {
    std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> reply(
        xcb_get_selection_owner_reply(x.connection,
                                      xcb_get_selection_owner(x.connection, selection), nullptr),
        &std::free);
    return reply ? reply->owner : xcb_window_t{XCB_NONE};
}

// Takes the selection with a window of ours that nobody sees.
bool TakeSelection(XConnection& x) {
    if (x.claimer == 0) {
        x.claimer = xcb_generate_id(x.connection);
        xcb_create_window(x.connection, XCB_COPY_FROM_PARENT, x.claimer, x.root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    }
    const xcb_atom_t selection = BackgroundSelection(x);
    xcb_set_selection_owner(x.connection, x.claimer, selection, XCB_CURRENT_TIME);
    return OwnerOf(x, selection) == x.claimer;
}

// A mapped window's states are asked of the window manager, as the desktop's conventions have it
// (Qt writes its own list before it maps the window).
void AskDesktopStates(xcb_window_t window) {
    XConnection* x = Connection();
    if (x == nullptr) return;
    constexpr std::uint32_t kAdd = 1;
    constexpr std::uint32_t kFromApplication = 1;
    const xcb_atom_t state = Atom(*x, "_NET_WM_STATE");
    for (const auto& [first, second] :
         {std::pair{"_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"},
          std::pair{"_NET_WM_STATE_STICKY", "_NET_WM_STATE_BELOW"}}) {
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = state;
        message.data.data32[0] = kAdd;
        message.data.data32[1] = Atom(*x, first);
        message.data.data32[2] = Atom(*x, second);
        message.data.data32[3] = kFromApplication;
        xcb_send_event(x->connection, 0, x->root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    }
    xcb_flush(x->connection);
}

}  // namespace

bool ClaimDesktopBackground(void (*onLost)()) {
    XConnection* x = Connection();
    if (x == nullptr || !TakeSelection(*x)) return false;
    x->onLost = onLost;
    return true;
}

void EndDesktopBackground() {
    XConnection* x = Connection();
    if (x == nullptr) return;
    x->onLost = nullptr;
    TakeSelection(*x);
    xcb_set_selection_owner(x->connection, XCB_NONE, BackgroundSelection(*x), XCB_CURRENT_TIME);
    // The round trip makes sure the server has told the owner before we end.
    OwnerOf(*x, BackgroundSelection(*x));
}

BitmapHandle GrabDesktop() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return nullptr;
    // The root window: every monitor at once.
    QImage image = screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return nullptr;
    auto* bitmap = new Bitmap;
    bitmap->canvas.image = std::move(image);
    return bitmap;
}

bool CanDrawOnDesktop() {
    return qApp != nullptr && Connection() != nullptr;
}

std::uint64_t RootWindowId() {
    XConnection* x = qApp != nullptr ? Connection() : nullptr;
    return x != nullptr ? x->root : 0;
}

bool EnterForeignWindow(WindowHandle dialog, std::uint64_t id, std::string& problem,
                        void (*onGone)()) {
    Window* window = ToWindow(dialog);
    XConnection* x = Connection();
    if (window == nullptr || x == nullptr) {
        problem = "this session offers no window to draw in";
        return false;
    }
    const auto target = static_cast<xcb_window_t>(id);
    const std::optional<Geometry> geometry =
        id <= 0xFFFFFFFFu ? GeometryOf(*x, target) : std::nullopt;
    if (!geometry) {
        problem = "no window has the id " + std::to_string(id);
        return false;
    }
    // Other clients' event masks on the window are theirs: ours is our own connection's.
    SelectEvents(*x, target, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    WatchedWindows().push_back({target, window, true, onGone});
    xcb_flush(x->connection);

    QWidget* widget = window->widget;
    window->embedded = true;
    window->pendingPlace.reset();
    window->pendingOuter = QSize();
    window->frameKnown = true;
    // A child of the root window is a top-level one: no window manager may frame it, and it
    // lies under the others, as a hack drawing on the root window does.
    const bool root = target == x->root;
    widget->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                           Qt::WindowTransparentForInput |
                           (root ? Qt::X11BypassWindowManagerHint : Qt::Widget));
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->winId();
    if (!root) widget->windowHandle()->setParent(QWindow::fromWinId(target));
    Fill(window, geometry->width, geometry->height);
    if (root) QTimer::singleShot(0, widget, [widget] { widget->lower(); });
    // A size or an end that came while we set up.
    ReadEvents(*x);
    return true;
}

void MakeDesktopWindow(WindowHandle dialog) {
    Window* window = ToWindow(dialog);
    XConnection* x = Connection();
    if (window == nullptr || x == nullptr) return;
    QWidget* widget = window->widget;
    window->embedded = true;
    window->pendingPlace.reset();
    window->pendingOuter = QSize();
    window->frameKnown = true;
    widget->setWindowFlags(Qt::Window | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnBottomHint);
    QRect all;
    for (const QScreen* screen : QGuiApplication::screens()) all |= screen->geometry();
    widget->setGeometry(all);
    widget->winId();
    // Qt writes the window's type from its flags, which know no desktop, unless the window
    // carries this property when its X window is made: made again with it.
    QWindow* native = widget->windowHandle();
    native->setProperty("_q_xcb_wm_window_type", kXcbDesktopType);
    native->destroy();
    native->create();
    const auto own = static_cast<xcb_window_t>(widget->winId());
    SelectEvents(*x, own,
                 XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                     XCB_EVENT_MASK_PROPERTY_CHANGE);
    WatchedWindows().push_back({own, window, false, nullptr});
    xcb_flush(x->connection);
}

std::vector<Rect> MonitorAreas(WindowHandle dialog) {
    Window* window = ToWindow(dialog);
    if (window == nullptr) return {};
    const QWidget* widget = window->widget;
    const QRect client(0, 0, widget->width(), widget->height());
    // The client's place on the screen: the foreign window's when inside one.
    QPoint origin = widget->mapToGlobal(QPoint(0, 0));
    XConnection* x = Connection();
    if (x != nullptr) {
        for (const Watched& watched : WatchedWindows()) {
            if (watched.dialog != window || !watched.foreign) continue;
            if (const std::optional<Geometry> g = GeometryOf(*x, watched.window))
                origin = QPoint(g->x, g->y);
        }
    }
    std::vector<Rect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect part = screen->geometry().translated(-origin) & client;
        if (!part.isEmpty())
            areas.push_back({part.left(), part.top(), part.right() + 1, part.bottom() + 1});
    }
    if (areas.empty()) areas.push_back({0, 0, client.width(), client.height()});
    return areas;
}
