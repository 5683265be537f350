// Driving the main viewer from tests.
#include "tests/support/viewer_run.h"

#include <QApplication>

#include "platform/qt_window.h"

void ViewerTest::Run(const std::string& ini, const std::function<void(ViewerState&)>& script,
                     const ViewerBuild& build) {
    if (!ini.empty()) WriteWholeFile(IniPath(), ini);
    Viewer() = ViewerState{};
    Viewer().IniPath = IniPath();
    RunProgram([&build] { return MainEntry(build); }, [] { return Viewer().MainDialog; },
               [script] { script(Viewer()); });
}

void Activate(WindowHandle handle) {
    Window* window = ToWindow(handle);
    if (window == nullptr) return;
    window->widget->activateWindow();
    QApplication::setActiveWindow(window->widget);
    ProcessPendingMessages();
}
