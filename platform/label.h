// Static labels and fonts: a label's text is its window text; a font is given to any control
// as WM_SETFONT gives it.
#pragma once

#include <string>

#include "platform/controls.h"

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// A font of the face at the size in points, taken at 96 dots per inch so a control's text
// takes the same pixels on every screen. A face the system lacks is replaced by a stand-in of
// close metrics ("Tahoma" by the metric-compatible Tahoma of the Wine fonts, else by a narrow
// sans serif).
FontHandle CreateFont(const std::string& face, int pointSize, int weight, bool italic,
                      bool underline, bool strikeOut);
// The family the font really draws with.
std::string GetFontFamily(FontHandle font);
// WM_SETFONT: the control and what it holds draw their text in the font.
void SetWindowFont(WindowHandle control, FontHandle font);
// Links the label to the control as its label for assistive technology (labelled-by), and
// names the control: a name that stays while the label's text changes (a label that shows the
// control's value, which assistive technology reads from the control itself).
void SetAccessibleLabel(WindowHandle control, WindowHandle label, const std::string& name);
