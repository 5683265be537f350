// Message boxes realised with QMessageBox.
#include "platform/message_box.h"

#include <QMessageBox>

#include "platform/qt/qt_window.h"

// Blocks in a nested event loop until the box is closed; an owner that resolves to no window
// leaves the box without a parent.
void ShowMessageBox(WindowHandle owner, const std::string& caption, const std::string& text) {
    const Window* window = ToWindow(owner);
    QMessageBox box(QMessageBox::Information, QString::fromStdString(caption),
                    QString::fromStdString(text), QMessageBox::Ok,
                    window != nullptr ? window->widget.data() : nullptr);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.exec();
}
