// The table of control kinds: a new kind of control is one row here and one file of its own.
#include <array>

#include "platform/qt/qt_controls.h"

namespace {

QWidget* CreateDisplayControl(Window* window, QWidget* parent, const std::string&) {
    return new DisplayWidget(window, parent);
}

constexpr std::array<ControlClass, 5> kClasses{{
    {ControlKind::Display, CreateDisplayControl, nullptr, Dock::None},
    {ControlKind::StatusBar, CreateStatusBarControl, nullptr, Dock::Bottom},
    {ControlKind::Toolbar, CreateToolbarControl, ToolbarClassProc, Dock::Top},
    {ControlKind::Trackbar, CreateTrackbarControl, nullptr, Dock::None},
    {ControlKind::Label, CreateLabelControl, nullptr, Dock::None},
}};

}  // namespace

const ControlClass& ClassOf(ControlKind kind) {
    for (const ControlClass& controlClass : kClasses) {
        if (controlClass.kind == kind) return controlClass;
    }
    return kClasses[0];
}
