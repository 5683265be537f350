// Toolbars: a row of buttons along the top of a dialog, each with an icon from an image list
// and a text from the toolbar's string pool under it. A click sends WM_COMMAND with the
// button's command id to the dialog; the arrow of a drop-down button sends WM_NOTIFY with
// TBN_DROPDOWN instead.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/messages.h"
#include "platform/window.h"

// Toolbar styles and extended styles.
inline constexpr std::uint32_t TBSTYLE_TOOLTIPS = 0x0100;
inline constexpr std::uint32_t TBSTYLE_FLAT = 0x0800;
inline constexpr std::uint32_t TBSTYLE_EX_DRAWDDARROWS = 0x0001;  // a separate arrow

// Button styles.
inline constexpr std::uint8_t BTNS_BUTTON = 0x00;
inline constexpr std::uint8_t BTNS_SEP = 0x01;  // the image field holds the width
inline constexpr std::uint8_t BTNS_CHECK = 0x02;
inline constexpr std::uint8_t BTNS_DROPDOWN = 0x08;
inline constexpr std::uint8_t BTNS_AUTOSIZE = 0x10;

// Button states.
inline constexpr std::uint8_t TBSTATE_CHECKED = 0x01;
inline constexpr std::uint8_t TBSTATE_PRESSED = 0x02;
inline constexpr std::uint8_t TBSTATE_ENABLED = 0x04;

// Messages the toolbar handles: wParam the command id, lParam the state. TB_GETSTATE gives
// the state or -1 for an unknown id.
inline constexpr std::uint32_t TB_SETSTATE = 0x0411;
inline constexpr std::uint32_t TB_GETSTATE = 0x0412;

inline constexpr std::int32_t TBN_DROPDOWN = -710;

// What WM_NOTIFY's lParam points at for TBN_DROPDOWN: iItem is the button's command id.
struct NMTOOLBARW {
    NMHDR hdr;
    int iItem = 0;
};

// Image lists: icons scaled to one size.
inline constexpr std::uint32_t ILC_MASK = 0x0001;
inline constexpr std::uint32_t ILC_COLOR24 = 0x0018;

struct ImageList;  // owned by the layer
using ImageListHandle = ImageList*;

ImageListHandle ImageListCreate(int width, int height, std::uint32_t flags, int initial, int grow);
// Appends every image of the named icon resource, scaled to the list's size, as one image;
// its index, or -1 when there is no such icon.
int ImageListAddIcon(ImageListHandle list, const std::string& iconName);
int ImageListGetImageCount(ImageListHandle list);

// TBBUTTON: a separator carries its width in `image`; `text` indexes the string pool (-1 none).
struct ToolbarButton {
    int image = 0;
    int command = 0;
    std::uint8_t state = TBSTATE_ENABLED;
    std::uint8_t style = BTNS_BUTTON;
    int text = -1;
};

// TB_SETEXTENDEDSTYLE, TB_SETIMAGELIST, TB_ADDSTRINGW (gives the string's index),
// TB_ADDBUTTONSW, TB_AUTOSIZE.
void SetToolbarExtendedStyle(WindowHandle toolbar, std::uint32_t extendedStyle);
void SetToolbarImageList(WindowHandle toolbar, ImageListHandle list);
int AddToolbarString(WindowHandle toolbar, const std::string& text);
void AddToolbarButtons(WindowHandle toolbar, std::span<const ToolbarButton> buttons);
void AutoSizeToolbar(WindowHandle toolbar);
// TB_GETRECT: the button of that command, drop-down arrow included, in toolbar coordinates;
// empty for an unknown id.
Rect GetToolbarItemRect(WindowHandle toolbar, int command);
// Names the key that sends the button's command, for assistive technology to read with the
// button ("Rain, Ctrl+R"); the key itself works through the dialog's accelerator table.
void SetToolbarButtonKey(WindowHandle toolbar, int command, const std::string& keyText);
// The text shown on the button of that command.
std::string GetToolbarButtonText(WindowHandle toolbar, int command);
