// Inside the layer only: tooltips whose texts the dialog gives through WM_NOTIFY.
#pragma once

#include <QString>
#include <QWidget>

#include "platform/qt/qt_window.h"

// The text the dialog gives for the tool with that id; empty when it gives none.
QString AskToolTipText(Window* control, int id);
// Shows the asked-for text as the widget's tooltip, and keeps it as the widget's description
// for assistive technology.
void AttachToolTip(QWidget* tool, Window* control, int id);
