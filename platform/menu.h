// Popup menus: the Settings drop-down and the data map's menu. A chosen item comes back to
// the owner window as WM_COMMAND once the menu has closed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/window.h"

struct Menu;  // owned by the layer; a handle stays safe to pass after the menu is gone
using MenuHandle = Menu*;

// Item states, as SetMenuItemState takes and GetMenuItemState gives them.
inline constexpr std::uint32_t MFS_ENABLED = 0x0000;
inline constexpr std::uint32_t MFS_DISABLED = 0x0003;
inline constexpr std::uint32_t MFS_CHECKED = 0x0008;

// TrackPopupMenu flags: 0 opens the menu with its top-left corner at the point.
inline constexpr std::uint32_t TPM_LEFTALIGN = 0x0000;
inline constexpr std::uint32_t TPM_TOPALIGN = 0x0000;

MenuHandle CreatePopupMenu();
// An enabled, unchecked item that sends the id.
void AppendMenuItem(MenuHandle menu, int id, const std::string& text);
// An enabled, unchecked item among exclusive choices, shown with a radio mark and presented
// as a radio item: the radio items appended one after another form one group, which any other
// item or a separator ends. At most one of a group is checked.
void AppendMenuRadioItem(MenuHandle menu, int id, const std::string& text);
// A separator line; its id is never sent.
void AppendMenuSeparator(MenuHandle menu, int id);
// Replaces the whole state of the item with that id; false when the menu or item is not there.
bool SetMenuItemState(MenuHandle menu, int id, std::uint32_t state);
std::uint32_t GetMenuItemState(MenuHandle menu, int id);
// The menu's items in order: their ids, and "-" for the text of a separator.
int GetMenuItemCount(MenuHandle menu);
int GetMenuItemId(MenuHandle menu, int index);
std::string GetMenuItemText(MenuHandle menu, int index);
bool IsMenu(MenuHandle menu);
void DestroyMenu(MenuHandle menu);

// Shows the menu with its top-left corner at the screen point and runs a modal loop (timers
// keep firing) until it closes; the chosen item is then posted to the owner as WM_COMMAND.
// True when an item was chosen.
bool TrackPopupMenu(MenuHandle menu, std::uint32_t flags, int x, int y, WindowHandle owner);
