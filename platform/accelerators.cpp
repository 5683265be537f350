// Accelerator tables realised as one application event filter, which sees each key before
// the widget with the keyboard focus does.
#include "platform/accelerators.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include <QWindow>
#include <deque>
#include <map>
#include <vector>

#include "platform/qt/qt_window.h"

struct AccelTable {
    std::vector<Accel> entries;
};

namespace {

std::deque<AccelTable>& AllTables() {
    static std::deque<AccelTable> tables;
    return tables;
}

std::map<Window*, AccelTable*>& Attached() {
    static std::map<Window*, AccelTable*> attached;
    return attached;
}

struct NamedKey {
    std::uint16_t virtualKey;
    int qtKey;
};
constexpr NamedKey kNamedKeys[] = {
    {VK_BACK, Qt::Key_Backspace}, {VK_SPACE, Qt::Key_Space},   {VK_TAB, Qt::Key_Tab},
    {VK_RETURN, Qt::Key_Return},  {VK_ESCAPE, Qt::Key_Escape}, {VK_PRIOR, Qt::Key_PageUp},
    {VK_NEXT, Qt::Key_PageDown},  {VK_END, Qt::Key_End},       {VK_HOME, Qt::Key_Home},
    {VK_LEFT, Qt::Key_Left},      {VK_UP, Qt::Key_Up},         {VK_RIGHT, Qt::Key_Right},
    {VK_DOWN, Qt::Key_Down},
};

// The virtual-key code of a Qt key: letters and digits are their upper-case characters.
std::uint16_t VirtualKeyOf(int key) {
    for (const NamedKey& named : kNamedKeys) {
        if (named.qtKey == key) return named.virtualKey;
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return static_cast<std::uint16_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<std::uint16_t>(VK_F1 + (key - Qt::Key_F1));
    return 0;
}

int QtKeyOf(std::uint16_t virtualKey) {
    for (const NamedKey& named : kNamedKeys) {
        if (named.virtualKey == virtualKey) return named.qtKey;
    }
    if ((virtualKey >= 'A' && virtualKey <= 'Z') || (virtualKey >= '0' && virtualKey <= '9'))
        return virtualKey;
    if (virtualKey >= VK_F1 && virtualKey < VK_F1 + 24) return Qt::Key_F1 + (virtualKey - VK_F1);
    return 0;
}

std::uint8_t ModifiersOf(Qt::KeyboardModifiers modifiers) {
    std::uint8_t m = 0;
    if (modifiers & Qt::ShiftModifier) m |= FSHIFT;
    if (modifiers & Qt::ControlModifier) m |= FCONTROL;
    if (modifiers & Qt::AltModifier) m |= FALT;
    return m;
}

// The dialog whose table applies to keys in the active window: the window itself or its owner.
Window* DialogForActiveWindow() {
    // Inside a modal dialog or a menu the keys belong to that dialog or menu.
    if (QApplication::activeModalWidget() != nullptr) return nullptr;
    if (QApplication::activePopupWidget() != nullptr) return nullptr;
    const QWidget* active = QApplication::activeWindow();
    if (active == nullptr) return nullptr;
    for (auto& [dialog, table] : Attached()) {
        if (ToWindow(dialog) == nullptr) continue;
        if (dialog->widget == active) return dialog;
        for (Window* owned : dialog->owned) {
            if (ToWindow(owned) != nullptr && owned->widget == active) return dialog;
        }
    }
    return nullptr;
}

class AccelFilter : public QObject {
  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool press = event->type() == QEvent::KeyPress;
        if ((!press && event->type() != QEvent::ShortcutOverride) || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const std::uint16_t virtualKey = VirtualKeyOf(key->key());
        if (virtualKey == 0) return false;
        Window* dialog = DialogForActiveWindow();
        if (dialog == nullptr) return false;
        // Only keys aimed at the program's own window, not at a window it merely lies over.
        if (static_cast<QWidget*>(watched)->window() != QApplication::activeWindow()) return false;
        const std::uint8_t held = ModifiersOf(key->modifiers());
        // A key press goes to the focus widget first and on to its parents while each leaves
        // it unused; reaching the window, it was used by none.
        const bool unused = static_cast<QWidget*>(watched)->isWindow();
        for (const Accel& entry : Attached()[dialog]->entries) {
            if ((entry.flags & FVIRTKEY) == 0 || entry.key != virtualKey) continue;
            if ((entry.flags & (FSHIFT | FCONTROL | FALT)) != held) continue;
            if (press && (entry.flags & FUNUSED) != 0 && !unused) return false;
            if (!press) {
                // The table's keys come as key presses to the table, before any shortcut Qt
                // knows of (a button's, which names its key to assistive technology) takes it.
                key->accept();
                return true;
            }
            SendMessage(dialog, WM_COMMAND, (WParam{1} << 16) | entry.command, 0);
            return true;
        }
        return false;
    }
};

void InstallFilter() {
    static AccelFilter* filter = nullptr;
    if (filter != nullptr) return;
    filter = new AccelFilter;
    qApp->installEventFilter(filter);
}

}  // namespace

std::string AcceleratorText(const Accel& accel) {
    int key = QtKeyOf(accel.key);
    if (key == 0) return {};
    if (accel.flags & FSHIFT) key |= Qt::ShiftModifier;
    if (accel.flags & FCONTROL) key |= Qt::ControlModifier;
    if (accel.flags & FALT) key |= Qt::AltModifier;
    return QKeySequence(key).toString(QKeySequence::PortableText).toStdString();
}

AccelHandle CreateAcceleratorTable(std::span<const Accel> entries) {
    AccelTable& table = AllTables().emplace_back();
    table.entries.assign(entries.begin(), entries.end());
    return &table;
}

void AttachAccelerators(WindowHandle dialog, AccelHandle table) {
    Window* window = ToWindow(dialog);
    if (window == nullptr || table == nullptr) return;
    InstallFilter();
    // Records of destroyed dialogs are never reused, so their entries simply stop matching.
    Attached()[window] = table;
}

void SetFocus(WindowHandle handle) {
    if (Window* window = ToWindow(handle)) window->widget->setFocus(Qt::OtherFocusReason);
}

bool HasFocus(WindowHandle handle) {
    Window* window = ToWindow(handle);
    return window != nullptr && window->widget->hasFocus();
}

void SetTabStop(WindowHandle handle, bool tabStop) {
    if (Window* window = ToWindow(handle)) {
        window->widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::NoFocus);
    }
}

void InjectKey(WindowHandle handle, std::uint16_t virtualKey, std::uint8_t modifiers) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    QWidget* top = window->widget->window();
    QWindow* native = top->windowHandle();
    if (native == nullptr) return;
    Qt::KeyboardModifiers held;
    if (modifiers & FSHIFT) held |= Qt::ShiftModifier;
    if (modifiers & FCONTROL) held |= Qt::ControlModifier;
    if (modifiers & FALT) held |= Qt::AltModifier;
    const int key = QtKeyOf(virtualKey);
    const QString text = (virtualKey >= 'A' && virtualKey <= 'Z' && held == Qt::NoModifier)
                             ? QString(QChar(virtualKey + ('a' - 'A')))
                             : QString();
    QKeyEvent press(QEvent::KeyPress, key, held, text);
    QApplication::sendEvent(native, &press);
    QKeyEvent release(QEvent::KeyRelease, key, held, text);
    QApplication::sendEvent(native, &release);
}
