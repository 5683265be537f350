// The toolbar control: its image list, its buttons' states through TB_SETSTATE and
// TB_GETSTATE, and the commands and notifications its buttons send.
#include "platform/toolbar.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <vector>

#include "platform/accelerators.h"
#include "platform/qt/qt_window.h"
#include "tests/support/program_run.h"

namespace {

// The size given to the list and the size an icon was drawn at are independent: a 16 x 16 icon is
// accepted into a 24 x 24 list. Each successful add returns the next index, 0 and then 1, and
// those indexes are what a button's first field refers to. An unknown name or a null list gives
// -1, and the failed add leaves the count at 2.
TEST(ImageList, IconsOfEverySizeBecomeOneSize) {
    ImageListHandle list = ImageListCreate(24, 24, ILC_COLOR24 | ILC_MASK, 50, 1);
    EXPECT_EQ(ImageListAddIcon(list, "xnew"), 0);
    EXPECT_EQ(ImageListAddIcon(list, "xnext"), 1);  // drawn at 16 x 16
    EXPECT_EQ(ImageListAddIcon(list, "no-such-icon"), -1);
    EXPECT_EQ(ImageListGetImageCount(list), 2);
    EXPECT_EQ(ImageListAddIcon(nullptr, "xnew"), -1);
}

// One message the dialog received. For WM_COMMAND the last two fields stay 0; for WM_NOTIFY they
// hold the notification code and, for a drop-down, the command id of the button.
struct Sent {
    std::uint32_t message;
    WParam wParam;
    int notifyCode;
    int item;
};

// The dialog procedure is a plain function with no place for a test's own data, so both sides
// share this list. It outlives a single test, which is why WithToolbar empties it first.
std::vector<Sent>& SentToDialog() {
    static std::vector<Sent> sent;
    return sent;
}

// Serves as the dialog's procedure. It keeps messages in order of arrival and drops all but
// commands and notifications, so a test can check both what was sent and that nothing else was.
std::intptr_t Recording(WindowHandle, std::uint32_t message, WParam wParam, LParam lParam) {
    if (message == WM_COMMAND) SentToDialog().push_back({message, wParam, 0, 0});
    if (message == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // Only a drop-down notification is read as the larger NMTOOLBARW. Other codes may come
        // with a different structure behind the common NMHDR, so their item is recorded as 0 and
        // not read.
        const int item =
            header->code == TBN_DROPDOWN ? reinterpret_cast<const NMTOOLBARW*>(lParam)->iItem : 0;
        SentToDialog().push_back({message, wParam, header->code, item});
    }
    return 0;
}

// A dialog with a toolbar of a plain, a check and a drop-down button.
void WithToolbar(std::uint32_t extendedStyle, const std::function<void(WindowHandle)>& script) {
    SentToDialog().clear();
    WindowHandle dialog =
        CreateDialogWindow("toolbar", WS_OVERLAPPEDWINDOW, 50, 50, 400, 200, nullptr);
    WindowHandle toolbar = AddControl(dialog, ControlKind::Toolbar, 501, "",
                                      WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT, 0, 0, 0, 0);
    SetToolbarExtendedStyle(toolbar, extendedStyle);
    ImageListHandle list = ImageListCreate(24, 24, ILC_COLOR24 | ILC_MASK, 50, 1);
    ImageListAddIcon(list, "xnew");
    SetToolbarImageList(toolbar, list);
    // The three buttons have command ids 10, 11 and 12 and share image 0, the only one in the
    // list. In the separator the first field is a width instead of an image index: its 19 is the
    // gap the tests expect between buttons 10 and 11.
    const ToolbarButton buttons[] = {
        {0, 10, TBSTATE_ENABLED, BTNS_AUTOSIZE, AddToolbarString(toolbar, "Plain")},
        {19, 0, TBSTATE_ENABLED, BTNS_SEP, -1},
        {0, 11, TBSTATE_ENABLED, BTNS_CHECK | BTNS_AUTOSIZE, AddToolbarString(toolbar, "Check")},
        {0, 12, TBSTATE_ENABLED, BTNS_DROPDOWN | BTNS_AUTOSIZE, AddToolbarString(toolbar, "Drop")},
    };
    AddToolbarButtons(toolbar, buttons);
    AutoSizeToolbar(toolbar);
    // The script runs while the modal dialog is up, so clicks pass through the real message
    // handling and end in Recording.
    RunProgram([dialog] { return RunModalDialog(dialog, Recording); }, [dialog] { return dialog; },
               [toolbar, script] { script(toolbar); });
}

// Press and release at the same point make one click. Pending messages are processed before
// returning, so the caller can look at SentToDialog straight away.
void Click(WindowHandle toolbar, int x, int y) {
    InjectMouse(toolbar, MouseAction::Press, x, y, MK_LBUTTON);
    InjectMouse(toolbar, MouseAction::Release, x, y, MK_LBUTTON);
    ProcessPendingMessages();
}

TEST(Toolbar, StatesAreSetAndReadByCommandId) {
    WithToolbar(TBSTYLE_EX_DRAWDDARROWS, [](WindowHandle toolbar) {
        EXPECT_EQ(SendMessage(toolbar, TB_GETSTATE, 11, 0), TBSTATE_ENABLED);
        EXPECT_EQ(SendMessage(toolbar, TB_SETSTATE, 11, TBSTATE_ENABLED | TBSTATE_CHECKED), 1);
        EXPECT_EQ(SendMessage(toolbar, TB_GETSTATE, 11, 0), TBSTATE_ENABLED | TBSTATE_CHECKED);
        // A disabled button sends nothing when clicked.
        SendMessage(toolbar, TB_SETSTATE, 10, 0);
        // The rectangle is needed twice: for a click 5 pixels inside the disabled button, and at
        // the end as the left edge of the separator's gap.
        const Rect plain = GetToolbarItemRect(toolbar, 10);
        Click(toolbar, plain.left + 5, plain.top + 5);
        EXPECT_TRUE(SentToDialog().empty());
        // An id no button has is told apart by the result: -1 when reading a state, 0 when setting
        // one, where success gave 1, and an empty rectangle when asking for the place.
        EXPECT_EQ(SendMessage(toolbar, TB_GETSTATE, 99, 0), -1);
        EXPECT_EQ(SendMessage(toolbar, TB_SETSTATE, 99, TBSTATE_ENABLED), 0);
        EXPECT_EQ(GetToolbarItemRect(toolbar, 99).Width(), 0);
        EXPECT_GE(GetToolbarItemRect(toolbar, 11).left - plain.right, 19);
    });
}

TEST(Toolbar, CheckButtonsFlipTheirOwnMarkAndSendTheCommand) {
    WithToolbar(TBSTYLE_EX_DRAWDDARROWS, [](WindowHandle toolbar) {
        const Rect check = GetToolbarItemRect(toolbar, 11);
        Click(toolbar, check.left + 5, check.top + 5);
        EXPECT_EQ(SendMessage(toolbar, TB_GETSTATE, 11, 0), TBSTATE_ENABLED | TBSTATE_CHECKED);
        // Stop here on a wrong count, since the next lines index the list. Exactly one entry also
        // shows that the flip sends no second message.
        ASSERT_EQ(SentToDialog().size(), 1U);
        EXPECT_EQ(SentToDialog()[0].message, WM_COMMAND);
        EXPECT_EQ(LoWord(SentToDialog()[0].wParam), 11U);
    });
}

TEST(Toolbar, ASeparateArrowDropsDownAndTheFaceSendsTheCommand) {
    WithToolbar(TBSTYLE_EX_DRAWDDARROWS, [](WindowHandle toolbar) {
        const Rect drop = GetToolbarItemRect(toolbar, 12);
        const int y = (drop.top + drop.bottom) / 2;
        // Three pixels in from the right edge lies on the arrow, while 5 pixels in from the left
        // lies on the face. The list isn't cleared between the two clicks, so the command is
        // expected as the second entry.
        Click(toolbar, drop.right - 3, y);
        ASSERT_EQ(SentToDialog().size(), 1U);
        EXPECT_EQ(SentToDialog()[0].message, WM_NOTIFY);
        EXPECT_EQ(SentToDialog()[0].wParam, 501U);
        EXPECT_EQ(SentToDialog()[0].notifyCode, TBN_DROPDOWN);
        EXPECT_EQ(SentToDialog()[0].item, 12);
        Click(toolbar, drop.left + 5, y);
        ASSERT_EQ(SentToDialog().size(), 2U);
        EXPECT_EQ(SentToDialog()[1].message, WM_COMMAND);
        EXPECT_EQ(LoWord(SentToDialog()[1].wParam), 12U);
    });
}

TEST(Toolbar, WithoutSeparateArrowsTheWholeButtonDropsDown) {
    // With no extended style the same spot on the face that sent a command above now sends the
    // drop-down notification first.
    WithToolbar(0, [](WindowHandle toolbar) {
        const Rect drop = GetToolbarItemRect(toolbar, 12);
        Click(toolbar, drop.left + 5, (drop.top + drop.bottom) / 2);
        ASSERT_FALSE(SentToDialog().empty());
        EXPECT_EQ(SentToDialog()[0].notifyCode, TBN_DROPDOWN);
    });
}

// The button of that command as the toolbar draws it now.
QImage Drawn(WindowHandle toolbar, int command) {
    const Rect r = GetToolbarItemRect(toolbar, command);
    // Each button is a child widget of the toolbar, found by a point just inside its rectangle.
    // Without a child there the result is a null image.
    QWidget* button = toolbar->widget->childAt(r.left + 5, r.top + 5);
    return button != nullptr ? button->grab().toImage() : QImage();
}

// Pixels that differ between two drawings of one button, inside `area` or outside it.
int Differing(const QImage& a, const QImage& b, const QRect& area, bool inside) {
    // Both images must have the same size, because the loops run over the first one's pixels and
    // read the second at the same place. The caller asserts this beforehand.
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (area.contains(x, y) == inside && a.pixel(x, y) != b.pixel(x, y)) ++differing;
        }
    }
    return differing;
}

// Focus is a mark around the contents, where checked fills the button: a plain and a checked
// button each look the same inside with the focus and without it, and differ around it.
TEST(Toolbar, KeyboardFocusHasAMarkOfItsOwnAroundTheContents) {
    WithToolbar(TBSTYLE_EX_DRAWDDARROWS, [](WindowHandle toolbar) {
        // A widget has the keyboard focus only in the active window, so without this the focus
        // assertion below couldn't hold.
        Activate(GetParent(toolbar));
        ProcessPendingMessages();
        const Rect plain = GetToolbarItemRect(toolbar, 10);
        const Rect r = GetToolbarItemRect(toolbar, 11);
        QWidget* before = toolbar->widget->childAt(plain.left + 5, plain.top + 5);
        QWidget* button = toolbar->widget->childAt(r.left + 5, r.top + 5);
        ASSERT_NE(button, nullptr);
        for (const bool checked : {false, true}) {
            SendMessage(toolbar, TB_SETSTATE, 11,
                        TBSTATE_ENABLED | (checked ? TBSTATE_CHECKED : 0));
            // Each pass starts from the plain button, because the pass before left the focus on
            // the check button. One Tab then goes from button 10 to 11, past the separator.
            before->setFocus();
            ProcessPendingMessages();
            const QImage unfocused = Drawn(toolbar, 11);
            InjectKey(GetParent(toolbar), VK_TAB, 0);
            ProcessPendingMessages();
            ASSERT_TRUE(button->hasFocus());
            const QImage focused = Drawn(toolbar, 11);
            ASSERT_EQ(focused.size(), unfocused.size());
            const double scale = focused.devicePixelRatio();
            // The image is measured in device pixels, so the 5-pixel border grows with the scale:
            // at a ratio of 2, 10 pixels are taken off each side.
            const int inset = static_cast<int>(5 * scale);
            const QRect contents = focused.rect().adjusted(inset, inset, -inset, -inset);
            EXPECT_EQ(Differing(unfocused, focused, contents, true), 0) << "checked " << checked;
            EXPECT_GT(Differing(unfocused, focused, contents, false), 20) << "checked " << checked;
        }
    });
}

TEST(Toolbar, AWindowTooNarrowCutsTheRowAndKeepsEveryButtonWhole) {
    WithToolbar(TBSTYLE_EX_DRAWDDARROWS, [](WindowHandle toolbar) {
        const int ids[] = {10, 11, 12};
        std::vector<Rect> wide;
        for (const int id : ids) wide.push_back(GetToolbarItemRect(toolbar, id));
        // The rectangles from before the narrowing are the measure: left edges and widths must
        // stay the same, so buttons are neither squeezed nor moved to another row.
        SetClientAreaSize(GetParent(toolbar), 60, 200);
        ProcessPendingMessages();
        for (std::size_t i = 0; i < wide.size(); ++i) {
            const Rect narrow = GetToolbarItemRect(toolbar, ids[i]);
            EXPECT_EQ(narrow.left, wide[i].left) << ids[i];
            EXPECT_EQ(narrow.Width(), wide[i].Width()) << ids[i];
        }
    });
}

}  // namespace
