// Child controls realised with Qt widgets: the status bar with its fixed parts, docking, and
// the texts of controls.
#include "platform/controls.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFont>
#include <QLabel>
#include <QPainter>
#include <algorithm>
#include <span>
#include <vector>

#include "platform/qt/qt_controls.h"

namespace {

constexpr int kStatusBarHeight = 22;

// A status bar of parts with fixed right edges; the last edge may lie far beyond the bar.
// Each part is a label of its own, so assistive technology reads its text.
class StatusBarWidget : public KeepsMouse<QWidget> {
  public:
    explicit StatusBarWidget(QWidget* parent) : KeepsMouse<QWidget>(parent) {
        // The parts have fixed widths; a compact font lets their texts fit as they do on the
        // desktop the widths were chosen for.
        QFont compact = font();
        compact.setPixelSize(11);
        setFont(compact);
    }
    void SetParts(std::span<const int> rightEdges) {
        rightEdges_.assign(rightEdges.begin(), rightEdges.end());
        while (parts_.size() > rightEdges_.size()) {
            delete parts_.back();
            parts_.pop_back();
        }
        while (parts_.size() < rightEdges_.size()) {
            auto* part = new QLabel(this);
            part->setTextFormat(Qt::PlainText);  // a file name is never markup
            part->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
            parts_.push_back(part);
        }
        texts_.resize(parts_.size());
        shown_.resize(parts_.size());
        PlaceParts();
        update();
    }
    std::size_t PartCount() const { return parts_.size(); }
    // Called every tick for the cycle time, so an unchanged text costs nothing and a changed one
    // allocates nothing where it can.
    void SetText(std::size_t part, const std::string& text) {
        if (texts_[part] == text) return;
        texts_[part] = text;
        // The label's text is its accessible name; it tells assistive technology of the change
        // itself, and only while assistive technology listens.
        parts_[part]->setText(Shown(part, text));
    }
    // As it was set, byte for byte.
    const std::string& Text(std::size_t part) const { return texts_[part]; }
    void SetNote(const std::string& text, const std::string& detail) {
        note_ = text;
        if (noteLabel_ == nullptr) {
            noteLabel_ = new QLabel(this);
            noteLabel_->setTextFormat(Qt::PlainText);
            noteLabel_->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
            noteLabel_->setAutoFillBackground(true);
        }
        noteLabel_->setText(QString::fromStdString(text));
        noteLabel_->setToolTip(QString::fromStdString(detail));
        noteLabel_->setAccessibleDescription(QString::fromStdString(detail));
        PlaceParts();
    }
    const std::string& Note() const { return note_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        painter.setPen(palette().color(QPalette::Mid));
        for (std::size_t i = 0; i < rightEdges_.size(); ++i) {
            const QRect part = PartRect(i);
            if (part.isEmpty()) break;
            painter.drawRect(part);
        }
    }
    void resizeEvent(QResizeEvent*) override { PlaceParts(); }

  private:
    // The frame of a part; empty for parts that lie beyond the bar.
    QRect PartRect(std::size_t i) const {
        const int left = i == 0 ? 0 : std::min(rightEdges_[i - 1], width() - 1) + 1;
        const int right = std::min(rightEdges_[i], width() - 1);
        if (right <= left) return {};
        return {left, 2, right - left - 1, height() - 3};
    }
    void PlaceParts() {
        const bool noted = !note_.empty();
        for (std::size_t i = 0; i < parts_.size(); ++i) {
            const QRect part = PartRect(i);
            // Fixed sizes: a label whose size can change asks its parent to lay it out again at
            // every new text, an event allocated each tick.
            const QRect text = part.adjusted(3, 0, -2, 0);
            // A part beyond the bar is hidden; no size below zero reaches Qt. Beneath a note the
            // parts are hidden too, so assistive technology reads the note alone.
            parts_[i]->setFixedSize(text.size().expandedTo(QSize(0, 0)));
            parts_[i]->move(text.topLeft());
            parts_[i]->setVisible(!part.isEmpty() && !noted);
        }
        if (noteLabel_ != nullptr) {
            noteLabel_->setGeometry(rect().adjusted(3, 2, -2, -1));
            noteLabel_->setVisible(noted);
            noteLabel_->raise();
        }
    }

    // The text as a QString in one of the part's two buffers: the label keeps a share of the
    // one it was given last, so the other is unshared and its storage is reused. Texts that are
    // not plain ASCII are converted as usual.
    const QString& Shown(std::size_t part, const std::string& text) {
        ShownBuffers& buffers = shown_[part];
        buffers.next ^= 1;
        QString& shown = buffers.text[buffers.next];
        const bool ascii = std::all_of(text.begin(), text.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) return shown = QString::fromStdString(text);
        shown.resize(static_cast<qsizetype>(text.size()));
        QChar* to = shown.data();
        for (const char c : text) *to++ = QLatin1Char(c);
        return shown;
    }

    struct ShownBuffers {
        QString text[2];
        int next = 0;
    };

    std::vector<int> rightEdges_;
    std::vector<QLabel*> parts_;  // children of the bar
    std::vector<std::string> texts_;
    std::vector<ShownBuffers> shown_;
    std::string note_;
    QLabel* noteLabel_ = nullptr;  // made at the first note
};

// The bar itself is announced as a status bar, its parts as its children.
QAccessibleInterface* StatusBarAccessible(const QString& /*className*/, QObject* object) {
    auto* bar = dynamic_cast<StatusBarWidget*>(object);
    return bar != nullptr ? new QAccessibleWidget(bar, QAccessible::StatusBar) : nullptr;
}

constexpr auto StatusBarOf = &ControlOf<ControlKind::StatusBar, StatusBarWidget>;

}  // namespace

QWidget* CreateStatusBarControl(Window*, QWidget* parent, const std::string&) {
    static const bool accessible = (QAccessible::installFactory(StatusBarAccessible), true);
    (void)accessible;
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
    if (StatusBarWidget* bar = StatusBarOf(statusBar)) bar->SetParts(rightEdges);
}

void SetStatusText(WindowHandle statusBar, int part, const std::string& text) {
    StatusBarWidget* bar = StatusBarOf(statusBar);
    if (bar == nullptr || part < 0 || static_cast<std::size_t>(part) >= bar->PartCount()) return;
    bar->SetText(static_cast<std::size_t>(part), text);
}

std::string GetStatusText(WindowHandle statusBar, int part) {
    StatusBarWidget* bar = StatusBarOf(statusBar);
    if (bar == nullptr || part < 0 || static_cast<std::size_t>(part) >= bar->PartCount()) return {};
    return bar->Text(static_cast<std::size_t>(part));
}

void ShowStatusNote(WindowHandle statusBar, const std::string& text, const std::string& detail) {
    if (StatusBarWidget* bar = StatusBarOf(statusBar)) bar->SetNote(text, detail);
}

std::string GetStatusNote(WindowHandle statusBar) {
    StatusBarWidget* bar = StatusBarOf(statusBar);
    return bar != nullptr ? bar->Note() : std::string();
}
