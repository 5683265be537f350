// Accelerator keys: translated into WM_COMMAND to the dialog while it or a window it owns is
// active, with the modifiers exactly as the table gives them; never inside a modal dialog or
// an open menu.
#include "platform/accelerators.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>
#include <QWindow>
#include <array>
#include <vector>

#include "platform/menu.h"
#include "platform/qt/qt_window.h"
#include "tests/support/program_run.h"

namespace {

std::vector<WParam>& Commands() {
    static std::vector<WParam> commands;
    return commands;
}

std::intptr_t RecordingProc(WindowHandle, std::uint32_t message, WParam wParam, LParam) {
    if (message == WM_COMMAND) Commands().push_back(wParam);
    return 0;
}

constexpr std::array<Accel, 3> kTable{{
    {FVIRTKEY, VK_F1, 526},
    {FVIRTKEY | FCONTROL, 'L', 520},
    {FVIRTKEY | FCONTROL, 'C', 517},
}};

// Runs a dialog with the table attached; the script gets the dialog.
void WithTable(const std::function<void(WindowHandle)>& script) {
    Commands().clear();
    WindowHandle dialog =
        CreateDialogWindow("keys", WS_OVERLAPPEDWINDOW, 100, 100, 200, 100, nullptr);
    AttachAccelerators(dialog, CreateAcceleratorTable(kTable));
    RunProgram([dialog] { return RunModalDialog(dialog, RecordingProc); },
               [dialog] { return dialog; },
               [dialog, script] {
                   Activate(dialog);
                   script(dialog);
               });
}

struct KeyCase {
    const char* name;
    std::uint16_t key;
    std::uint8_t modifiers;
    int command;  // 0: none
};

class AcceleratorKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AcceleratorKeys, TranslateOnlyTheirOwnKey) {
    const KeyCase c = GetParam();
    WithTable([&c](WindowHandle dialog) {
        InjectKey(dialog, c.key, c.modifiers);
        ProcessPendingMessages();
    });
    if (c.command == 0) {
        EXPECT_TRUE(Commands().empty());
    } else {
        ASSERT_EQ(Commands().size(), 1U);
        EXPECT_EQ(LoWord(Commands()[0]), static_cast<std::uint32_t>(c.command));
        EXPECT_EQ(HiWord(Commands()[0]), 1U);  // as a key sends it
    }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AcceleratorKeys,
    ::testing::Values(KeyCase{"f1", VK_F1, 0, 526}, KeyCase{"ctrl_l", 'L', FCONTROL, 520},
                      KeyCase{"ctrl_c", 'C', FCONTROL, 517}, KeyCase{"plain_l", 'L', 0, 0},
                      KeyCase{"ctrl_shift_l", 'L', FCONTROL | FSHIFT, 0},
                      KeyCase{"ctrl_f1", VK_F1, FCONTROL, 0}, KeyCase{"ctrl_x", 'X', FCONTROL, 0}),
    [](const ::testing::TestParamInfo<KeyCase>& p) { return std::string(p.param.name); });

TEST(Accelerators, KeysInAnOwnedWindowGoToTheOwner) {
    WithTable([](WindowHandle dialog) {
        WindowHandle owned =
            CreateDialogWindow("owned", WS_OVERLAPPEDWINDOW, 150, 150, 100, 100, dialog);
        ShowWindow(owned, ShowCommand::Normal);
        Activate(owned);
        InjectKey(owned, 'L', FCONTROL);
        ProcessPendingMessages();
        DestroyWindow(owned);
    });
    ASSERT_EQ(Commands().size(), 1U);
    EXPECT_EQ(LoWord(Commands()[0]), 520U);
}

TEST(Accelerators, NotInsideAModalDialog) {
    WithTable([](WindowHandle dialog) {
        QDialog modal(dialog->widget);
        auto* nameBox = new QLineEdit(&modal);
        RunLater(50, [&modal, nameBox, dialog] {
            // Ctrl+C in a modal dialog's text box is that box's copy, not the program's.
            nameBox->setFocus();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
            QApplication::sendEvent(modal.windowHandle(), &press);  // NOLINT
            // Not even when the key is aimed at the main window under the modal dialog.
            InjectKey(dialog, 'C', FCONTROL);
            modal.reject();
        });
        modal.exec();
    });
    EXPECT_TRUE(Commands().empty());
}

TEST(Accelerators, NotInsideAnOpenMenu) {
    WithTable([](WindowHandle dialog) {
        MenuHandle menu = CreatePopupMenu();
        AppendMenuItem(menu, 1, "item");
        RunLater(50, [dialog] {
            InjectKey(dialog, 'L', FCONTROL);
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        });
        TrackPopupMenu(menu, 0, 110, 110, dialog);
        DestroyMenu(menu);
    });
    EXPECT_TRUE(Commands().empty());
}

}  // namespace
