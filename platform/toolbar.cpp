// Toolbars realised as a row of flat QToolButtons with the text under the icon; image lists
// as lists of pixmaps of one size.
#include "platform/toolbar.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <algorithm>
#include <deque>
#include <vector>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_tooltips.h"

struct ImageList {
    QSize size;
    std::vector<QIcon> images;
};

namespace {

constexpr int kArrowWidth = 14;

std::deque<ImageList>& AllImageLists() {
    static std::deque<ImageList> lists;
    return lists;
}

// A flat toolbar's separator: an etched line in the middle of its width.
class SeparatorWidget : public QWidget {
  public:
    SeparatorWidget(int width, QWidget* parent) : QWidget(parent) {
        setFixedWidth(width);
        SetAccessibleRole(this, QAccessible::Separator);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int x = width() / 2;
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(x - 1, 3, x - 1, height() - 4);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(x, 3, x, height() - 4);
    }
};

// The classic dotted focus rectangle, drawn in the colour opposite the button's own.
const QStyle& FocusRectangleStyle() {
    static QStyle* style = [] {
        QStyle* made = QStyleFactory::create(QStringLiteral("Windows"));
        made->setParent(qApp);
        return made;
    }();
    return *style;
}

// A toolbar button whose keyboard focus has a mark of its own: the dotted focus rectangle
// inside its frame. The style's own mark for a focused flat button is a tinted panel, which
// reads as "pressed" beside a checked one.
class FocusMarkedButton : public QToolButton {
  public:
    using QToolButton::QToolButton;

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const bool focusShown = (option.state & QStyle::State_HasFocus) != 0 &&
                                (option.state & QStyle::State_KeyboardFocusChange) != 0;
        option.state &= ~QStyle::State_HasFocus;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        if (!focusShown) return;
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(kFocusInset, kFocusInset, -kFocusInset, -kFocusInset);
        focus.backgroundColor = palette().color(isChecked() ? QPalette::Button : QPalette::Window);
        FocusRectangleStyle().drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }

    // Enter presses a focused button as Space does; Qt's tool buttons leave it unused.
    void keyPressEvent(QKeyEvent* event) override {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (!event->isAutoRepeat()) click();
            event->accept();
            return;
        }
        QToolButton::keyPressEvent(event);
    }

  private:
    static constexpr int kFocusInset = 3;
};

// A button as wide as its icon or its text, whichever is wider, within the style's margins.
// Qt's own size adds two blanks beside the text, which makes the row wider than the window
// it was drawn for; squeezed, the layout then cut the texts short ("Se...gs").
class ToolButton : public FocusMarkedButton {
  public:
    using FocusMarkedButton::FocusMarkedButton;
    QSize sizeHint() const override {
        QStyleOptionToolButton option;
        initStyleOption(&option);
        const QSize label = fontMetrics().size(Qt::TextShowMnemonic, text());
        const QSize contents(std::max(option.iconSize.width(), label.width()),
                             option.iconSize.height() + 4 + label.height());
        return style()->sizeFromContents(QStyle::CT_ToolButton, &option, contents, this);
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

struct Item {
    int command = 0;
    std::uint8_t style = 0;
    QWidget* separator = nullptr;
    QToolButton* face = nullptr;
    QToolButton* arrow = nullptr;  // a drop-down button's separate arrow

    // The button with its arrow, in toolbar coordinates.
    QRect Geometry() const {
        if (face == nullptr) return separator->geometry();
        return arrow != nullptr ? face->geometry().united(arrow->geometry()) : face->geometry();
    }
};

class ToolbarWidget : public KeepsMouse<QWidget> {
  public:
    ToolbarWidget(Window* window, QWidget* parent) : KeepsMouse<QWidget>(parent), window_(window) {
        SetAccessibleRole(this, QAccessible::ToolBar);
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(0, 2, 0, 2);
        row_->setSpacing(0);
        // Never narrower than its buttons: a window too narrow for the row cuts it at its
        // right edge instead of squeezing the buttons.
        row_->setSizeConstraint(QLayout::SetMinimumSize);
        row_->addStretch(1);
    }
    std::uint32_t extendedStyle = 0;
    ImageList* images = nullptr;
    std::vector<QString> strings;
    std::vector<Item> items;

    void Add(const ToolbarButton& button) {
        Item item{button.command, button.style};
        if ((button.style & BTNS_SEP) != 0) {
            item.separator = new SeparatorWidget(button.image, this);
            row_->insertWidget(row_->count() - 1, item.separator);
        } else {
            item.face = NewButton(button);
            row_->insertWidget(row_->count() - 1, item.face);
            if ((button.style & BTNS_DROPDOWN) != 0 &&
                (extendedStyle & TBSTYLE_EX_DRAWDDARROWS) != 0) {
                item.arrow = NewArrow(item.face, button.command);
                row_->insertWidget(row_->count() - 1, item.arrow);
            } else if ((button.style & BTNS_DROPDOWN) != 0) {
                // Without separate arrows the whole button drops the menu down.
                const int command = button.command;
                connect(item.face, &QToolButton::pressed, this,
                        [this, command, face = item.face] { DropDown(command, face); });
            }
            SetState(item, button.state);
        }
        items.push_back(item);
    }

    Item* Find(int command) {
        for (Item& item : items) {
            if (item.command == command && item.face != nullptr) return &item;
        }
        return nullptr;
    }

    static void SetState(Item& item, std::uint8_t state) {
        item.face->setChecked((state & TBSTATE_CHECKED) != 0);
        item.face->setEnabled((state & TBSTATE_ENABLED) != 0);
        if (item.arrow != nullptr) item.arrow->setEnabled((state & TBSTATE_ENABLED) != 0);
    }

    static std::uint8_t StateOf(const Item& item) {
        std::uint8_t state = 0;
        if (item.face->isChecked()) state |= TBSTATE_CHECKED;
        if (item.face->isDown()) state |= TBSTATE_PRESSED;
        if (item.face->isEnabled()) state |= TBSTATE_ENABLED;
        return state;
    }

  private:
    QToolButton* NewButton(const ToolbarButton& button) {
        auto* tool = new ToolButton(this);
        tool->setAutoRaise((window_->style & TBSTYLE_FLAT) != 0);
        tool->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        // Buttons keep the size of their text; a window too narrow for all of them cuts the
        // row at its right edge, as the platform's toolbar does.
        tool->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        tool->setCheckable((button.style & BTNS_CHECK) != 0);
        if (button.text >= 0 && static_cast<std::size_t>(button.text) < strings.size())
            tool->setText(strings[static_cast<std::size_t>(button.text)]);
        if (images != nullptr) {
            tool->setIconSize(images->size);
            if (button.image >= 0 && static_cast<std::size_t>(button.image) < images->images.size())
                tool->setIcon(images->images[static_cast<std::size_t>(button.image)]);
        }
        if ((window_->style & TBSTYLE_TOOLTIPS) != 0) AttachToolTip(tool, window_, button.command);
        const int command = button.command;
        connect(tool, &QToolButton::clicked, this, [this, command] {
            if (ToWindow(window_) == nullptr) return;
            SendMessage(window_->parent, WM_COMMAND, static_cast<WParam>(command & 0xFFFF),
                        reinterpret_cast<LParam>(window_));
        });
        return tool;
    }

    // The arrow: a narrow button of its own right of the face.
    QToolButton* NewArrow(const QToolButton* face, int command) {
        auto* arrow = new FocusMarkedButton(this);
        arrow->setAutoRaise(face->autoRaise());
        arrow->setArrowType(Qt::DownArrow);
        arrow->setFixedWidth(kArrowWidth);
        arrow->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        // Named for what it does: "More settings" beside "Settings".
        arrow->setAccessibleName(QStringLiteral("More ") + face->text().toLower());
        arrow->setAccessibleDescription(QStringLiteral("Opens the menu of ") + face->text());
        if ((window_->style & TBSTYLE_TOOLTIPS) != 0) AttachToolTip(arrow, window_, command);
        connect(arrow, &QToolButton::pressed, this,
                [this, command, arrow] { DropDown(command, arrow); });
        return arrow;
    }

    void DropDown(int command, QToolButton* pressed) {
        if (ToWindow(window_) == nullptr) return;
        NMTOOLBARW info;
        info.hdr.hwndFrom = window_;
        info.hdr.idFrom = static_cast<std::uintptr_t>(window_->id);
        info.hdr.code = TBN_DROPDOWN;
        info.iItem = command;
        const QPointer<QToolButton> guard(pressed);
        SendMessage(window_->parent, WM_NOTIFY, static_cast<WParam>(window_->id),
                    reinterpret_cast<LParam>(&info));
        // The menu took the button's release; the button must not stay down, nor click.
        if (guard.isNull()) return;
        guard->setDown(false);
        // Nor look raised: the menu had the pointer, so the button saw no leave when the
        // pointer went elsewhere.
        if (!guard->rect().contains(guard->mapFromGlobal(QCursor::pos()))) {
            guard->setAttribute(Qt::WA_UnderMouse, false);
            guard->update();
        }
    }

    Window* window_;
    QHBoxLayout* row_;
};

constexpr auto ToolbarOf = &ControlOf<ControlKind::Toolbar, ToolbarWidget>;

}  // namespace

QWidget* CreateToolbarControl(Window* window, QWidget* parent, const std::string&) {
    return new ToolbarWidget(window, parent);
}

std::intptr_t ToolbarClassProc(WindowHandle window, std::uint32_t message, WParam wParam,
                               LParam lParam) {
    ToolbarWidget* toolbar = ToolbarOf(window);
    if (toolbar == nullptr) return 0;
    Item* item = toolbar->Find(static_cast<int>(LoWord(wParam)));
    if (message == TB_SETSTATE) {
        if (item == nullptr) return 0;
        ToolbarWidget::SetState(*item, static_cast<std::uint8_t>(lParam & 0xFF));
        return 1;
    }
    if (message == TB_GETSTATE) return item != nullptr ? ToolbarWidget::StateOf(*item) : -1;
    return 0;
}

ImageListHandle ImageListCreate(int width, int height, std::uint32_t, int initial, int) {
    ImageList& list = AllImageLists().emplace_back();
    list.size = QSize(std::max(width, 1), std::max(height, 1));
    list.images.reserve(static_cast<std::size_t>(std::max(initial, 0)));
    return &list;
}

int ImageListAddIcon(ImageListHandle list, const std::string& iconName) {
    if (list == nullptr) return -1;
    // The list holds one size: a smaller image is scaled up to it.
    const QIcon icon = ResourceIcon(iconName, list->size);
    if (icon.isNull()) return -1;
    list->images.push_back(icon);
    return static_cast<int>(list->images.size()) - 1;
}

int ImageListGetImageCount(ImageListHandle list) {
    return list != nullptr ? static_cast<int>(list->images.size()) : 0;
}

void SetToolbarExtendedStyle(WindowHandle toolbar, std::uint32_t extendedStyle) {
    if (ToolbarWidget* widget = ToolbarOf(toolbar)) widget->extendedStyle = extendedStyle;
}

void SetToolbarImageList(WindowHandle toolbar, ImageListHandle list) {
    if (ToolbarWidget* widget = ToolbarOf(toolbar)) widget->images = list;
}

int AddToolbarString(WindowHandle toolbar, const std::string& text) {
    ToolbarWidget* widget = ToolbarOf(toolbar);
    if (widget == nullptr) return -1;
    widget->strings.push_back(QString::fromStdString(text));
    return static_cast<int>(widget->strings.size()) - 1;
}

void AddToolbarButtons(WindowHandle toolbar, std::span<const ToolbarButton> buttons) {
    if (ToolbarWidget* widget = ToolbarOf(toolbar)) {
        for (const ToolbarButton& button : buttons) widget->Add(button);
    }
}

void AutoSizeToolbar(WindowHandle toolbar) {
    ToolbarWidget* widget = ToolbarOf(toolbar);
    if (widget == nullptr) return;
    widget->layout()->activate();
    DockBars(toolbar->parent);
}

Rect GetToolbarItemRect(WindowHandle toolbar, int command) {
    ToolbarWidget* widget = ToolbarOf(toolbar);
    const Item* item = widget != nullptr ? widget->Find(command) : nullptr;
    if (item == nullptr) return {};
    widget->layout()->activate();
    const QRect r = item->Geometry();
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void SetToolbarButtonKey(WindowHandle toolbar, int command, const std::string& keyText) {
    ToolbarWidget* widget = ToolbarOf(toolbar);
    if (Item* item = widget != nullptr ? widget->Find(command) : nullptr) {
        item->face->setShortcut(
            QKeySequence::fromString(QString::fromStdString(keyText), QKeySequence::PortableText));
    }
}

std::string GetToolbarButtonText(WindowHandle toolbar, int command) {
    ToolbarWidget* widget = ToolbarOf(toolbar);
    const Item* item = widget != nullptr ? widget->Find(command) : nullptr;
    return item != nullptr ? item->face->text().toStdString() : std::string();
}
