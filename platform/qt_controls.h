// Inside the layer only: creating and docking the Qt widgets behind child controls.
#pragma once

#include <QSize>
#include <QWidget>
#include <string>

#include "platform/qt_window.h"

QWidget* CreateControlWidget(Window* window, QWidget* parent, const std::string& text);
// Keeps the status bar along the bottom edge and the toolbar along the top of a dialog.
void DockBars(Window* dialog);
void SetControlText(Window* control, const std::string& text);
std::string ControlText(Window* control);
QSize ClientSizeOf(Window* window);
// The widget whose coordinates are the window's client coordinates.
QWidget* ClientWidgetOf(Window* window);
