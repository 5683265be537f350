// Child controls realised with Qt widgets: the status bar with its fixed parts, docking, and
// the texts of controls.
#include "platform/controls.h"

#include <QFont>
#include <QLabel>
#include <QPainter>
#include <vector>

#include "platform/qt_controls.h"

namespace {

constexpr int kStatusBarHeight = 22;

// A status bar of parts with fixed right edges; the last edge may lie far beyond the bar.
class StatusBarWidget : public KeepsMouse<QWidget> {
  public:
    explicit StatusBarWidget(QWidget* parent) : KeepsMouse<QWidget>(parent) {
        // The parts have fixed widths; a compact font lets their texts fit as they do on the
        // desktop the widths were chosen for.
        QFont compact = font();
        compact.setPixelSize(11);
        setFont(compact);
    }
    std::vector<int> rightEdges;
    std::vector<std::string> texts;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        int left = 0;
        for (std::size_t i = 0; i < rightEdges.size(); ++i) {
            const int right = std::min(rightEdges[i], width() - 1);
            if (right <= left) break;
            const QRect part(left, 2, right - left - 1, height() - 3);
            painter.setPen(palette().color(QPalette::Mid));
            painter.drawRect(part);
            if (i < texts.size()) {
                painter.setPen(palette().color(QPalette::WindowText));
                painter.drawText(part.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                                 QString::fromStdString(texts[i]));
            }
            left = right + 1;
        }
    }
};

StatusBarWidget* StatusBarOf(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr || window->kind != ControlKind::StatusBar) return nullptr;
    return static_cast<StatusBarWidget*>(window->widget.data());
}

}  // namespace

QWidget* CreateStatusBarControl(Window*, QWidget* parent, const std::string&) {
    return new StatusBarWidget(parent);
}

void DockBars(Window* dialog) {
    if (dialog == nullptr || dialog->widget.isNull()) return;
    const QSize size = dialog->widget->size();
    for (Window* child : dialog->children) {
        if (child->destroyed || child->widget.isNull()) continue;
        const Dock dock = ClassOf(child->kind).dock;
        if (dock == Dock::Bottom) {
            child->widget->setGeometry(0, size.height() - kStatusBarHeight, size.width(),
                                       kStatusBarHeight);
            child->widget->raise();
        } else if (dock == Dock::Top) {
            child->widget->setGeometry(0, 0, size.width(), child->widget->sizeHint().height());
        }
    }
}

void SetControlText(Window* control, const std::string& text) {
    if (auto* label = qobject_cast<QLabel*>(control->widget.data())) {
        label->setText(QString::fromStdString(text));
    } else if (control->widget) {
        control->widget->setWindowTitle(QString::fromStdString(text));
    }
}

std::string ControlText(Window* control) {
    if (auto* label = qobject_cast<QLabel*>(control->widget.data())) {
        return label->text().toStdString();
    }
    return control->widget ? control->widget->windowTitle().toStdString() : std::string();
}

QSize ClientSizeOf(Window* window) {
    if (auto* display = dynamic_cast<DisplayWidget*>(window->widget.data())) {
        return display->ClientSize();
    }
    return window->widget->size();
}

QWidget* ClientWidgetOf(Window* window) {
    if (auto* display = dynamic_cast<DisplayWidget*>(window->widget.data())) {
        return display->viewport();
    }
    return window->widget;
}

void SetStatusParts(WindowHandle statusBar, std::span<const int> rightEdges) {
    if (StatusBarWidget* bar = StatusBarOf(statusBar)) {
        bar->rightEdges.assign(rightEdges.begin(), rightEdges.end());
        bar->texts.resize(bar->rightEdges.size());
        bar->update();
    }
}

void SetStatusText(WindowHandle statusBar, int part, const std::string& text) {
    StatusBarWidget* bar = StatusBarOf(statusBar);
    if (bar == nullptr || part < 0 || static_cast<std::size_t>(part) >= bar->texts.size()) return;
    bar->texts[static_cast<std::size_t>(part)] = text;
    bar->update();
}

std::string GetStatusText(WindowHandle statusBar, int part) {
    StatusBarWidget* bar = StatusBarOf(statusBar);
    if (bar == nullptr || part < 0 || static_cast<std::size_t>(part) >= bar->texts.size())
        return {};
    return bar->texts[static_cast<std::size_t>(part)];
}
