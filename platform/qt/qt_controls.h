// Inside the layer only: creating and docking the Qt widgets behind child controls.
#pragma once

#include <QMouseEvent>
#include <QSize>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/qt/qt_window.h"

// What a kind of control is: how its widget is made, the messages its class handles, and
// where it sits in its dialog. One row per kind in control_kinds.cpp.
enum class Dock : std::uint8_t { None, Top, Bottom };
using ControlFactory = QWidget* (*)(Window* window, QWidget* parent, const std::string& text);
struct ControlClass {
    ControlKind kind;
    ControlFactory create;
    WindowProc proc;  // the class's own messages; nullptr for none
    Dock dock;        // docked controls size themselves along an edge of the dialog
};
const ControlClass& ClassOf(ControlKind kind);

// A control's widget that keeps the mouse input over it, as the platform's bars and trackbars
// do: what the widget itself leaves unused goes no further, so a drag there never reaches the
// dialog. Plain statics (labels, a display without SS_NOTIFY) pass their input on instead.
template <class Base>
class KeepsMouse : public Base {
  public:
    using Base::Base;

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        Base::mousePressEvent(event);
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        Base::mouseReleaseEvent(event);
        event->accept();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        Base::mouseDoubleClickEvent(event);
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        Base::mouseMoveEvent(event);
        event->accept();
    }
};

// The widgets of the kinds, each made in the file of its kind.
QWidget* CreateStatusBarControl(Window* window, QWidget* parent, const std::string& text);
QWidget* CreateToolbarControl(Window* window, QWidget* parent, const std::string& text);
QWidget* CreateTrackbarControl(Window* window, QWidget* parent, const std::string& text);
QWidget* CreateLabelControl(Window* window, QWidget* parent, const std::string& text);
std::intptr_t ToolbarClassProc(WindowHandle window, std::uint32_t message, WParam wParam,
                               LParam lParam);

// Keeps the docked controls along their edges of a dialog: the status bar at the bottom, the
// toolbar at the top.
void DockBars(Window* dialog);
void SetControlText(Window* control, const std::string& text);
std::string ControlText(Window* control);
QSize ClientSizeOf(Window* window);
// The widget whose coordinates are the window's client coordinates.
QWidget* ClientWidgetOf(Window* window);
