// The status bar as assistive technology sees it: a status bar whose parts carry their texts.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/controls.h"
#include "platform/qt/qt_window.h"
#include "system/files.h"
#include "tests/support/program_run.h"
#include "tests/support/qt_messages.h"
#include "tests/support/temp_folder.h"
#include "tests/support/viewer_run.h"
#include "viewer/main_dialog.h"

namespace {

struct Announced {
    QAccessible::Role role = QAccessible::NoRole;
    std::vector<std::string> parts;  // names of the visible children, left to right
};

Announced AnnouncedBar(WindowHandle statusBar) {
    Announced announced;
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(statusBar->widget.data());
    if (bar == nullptr) return announced;
    announced.role = bar->role();
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* part = bar->child(i);
        if (part == nullptr || part->state().invisible) continue;
        EXPECT_EQ(part->role(), QAccessible::StaticText);
        announced.parts.push_back(part->text(QAccessible::Name).toStdString());
    }
    return announced;
}

TEST(StatusBarAccessibility, TheViewersPartsReadAsTheyShow) {
    TempFolder folder;
    CurrentDirectory here(ProgramFolder());
    Viewer() = ViewerState{};
    Viewer().IniPath = folder.File("viewer.ini");
    RunProgram([] { return MainEntry(kMainBuild); }, [] { return Viewer().MainDialog; },
               [] {
                   EXPECT_TRUE(AwaitPicture());
                   WindowHandle bar = Viewer().StatusBar;
                   Announced announced = AnnouncedBar(bar);
                   EXPECT_EQ(announced.role, QAccessible::StatusBar);
                   ASSERT_EQ(announced.parts.size(), 4u);
                   for (int i = 0; i < 4; ++i) {
                       EXPECT_EQ(announced.parts[static_cast<std::size_t>(i)],
                                 GetStatusText(bar, i));
                   }
                   EXPECT_EQ(announced.parts[0].rfind("File: ", 0), 0u) << announced.parts[0];
                   EXPECT_EQ(announced.parts[3], "  foot.jpg");
                   // A new text is what is read from then on.
                   SetStatusText(bar, 3, "  koi.gif");
                   EXPECT_EQ(AnnouncedBar(bar).parts[3], "  koi.gif");
               });
}

// Parts that lie beyond a narrow bar are not offered; the others keep their texts.
TEST(StatusBarAccessibility, PartsBeyondTheBarAreNotOffered) {
    QtMessages::Seen().clear();
    const QtMessages messages;  // a part beyond the bar is hidden without a word from Qt
    WindowHandle dialog = CreateDialogWindow("bar", 0, 0, 0, 200, 100, nullptr);
    WindowHandle bar = AddControl(dialog, ControlKind::StatusBar, 502, "", 0, 0, 0, 0, 0);
    const int edges[] = {124, 249, 339, 339 + 99999};
    SetStatusParts(bar, edges);
    for (int i = 0; i < 4; ++i) SetStatusText(bar, i, "part " + std::to_string(i + 1));
    dialog->widget->show();
    ProcessPendingMessages();
    EXPECT_EQ(AnnouncedBar(bar).parts, (std::vector<std::string>{"part 1", "part 2"}));
    SetClientAreaSize(dialog, 600, 100);
    ProcessPendingMessages();
    EXPECT_EQ(AnnouncedBar(bar).parts,
              (std::vector<std::string>{"part 1", "part 2", "part 3", "part 4"}));
    DestroyWindow(dialog);
    EXPECT_TRUE(QtMessages::Seen().empty()) << QtMessages::Joined();
}

}  // namespace
