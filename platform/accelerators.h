// The keyboard: the focus, and accelerator tables whose keys become WM_COMMAND to a dialog
// while it, or a window it owns, is active and neither a modal dialog nor a menu is open.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "platform/window.h"

// Flags of an entry: the key is a virtual-key code; Ctrl, Shift or Alt must be held as given.
inline constexpr std::uint8_t FVIRTKEY = 0x01;
inline constexpr std::uint8_t FSHIFT = 0x04;
inline constexpr std::uint8_t FCONTROL = 0x08;
inline constexpr std::uint8_t FALT = 0x10;
// Our own: the key acts only when the control with the focus leaves it unused (a trackbar
// keeps its arrows, a button its Space), as the key then reaches the window itself.
inline constexpr std::uint8_t FUNUSED = 0x20;

// Virtual-key codes beyond the letters and digits, which are their upper-case characters.
inline constexpr std::uint16_t VK_BACK = 0x08;  // Backspace
inline constexpr std::uint16_t VK_TAB = 0x09;
inline constexpr std::uint16_t VK_RETURN = 0x0D;
inline constexpr std::uint16_t VK_ESCAPE = 0x1B;
inline constexpr std::uint16_t VK_SPACE = 0x20;
inline constexpr std::uint16_t VK_PRIOR = 0x21;  // Page Up
inline constexpr std::uint16_t VK_NEXT = 0x22;   // Page Down
inline constexpr std::uint16_t VK_END = 0x23;
inline constexpr std::uint16_t VK_HOME = 0x24;
inline constexpr std::uint16_t VK_LEFT = 0x25;
inline constexpr std::uint16_t VK_UP = 0x26;
inline constexpr std::uint16_t VK_RIGHT = 0x27;
inline constexpr std::uint16_t VK_DOWN = 0x28;
inline constexpr std::uint16_t VK_F1 = 0x70;

struct Accel {
    std::uint8_t flags = 0;
    std::uint16_t key = 0;
    std::uint16_t command = 0;
};

struct AccelTable;  // owned by the layer
using AccelHandle = AccelTable*;

AccelHandle CreateAcceleratorTable(std::span<const Accel> entries);
// Translates the table's keys into WM_COMMAND (high word 1) to the dialog for as long as the
// dialog exists; one table per dialog, a later one replaces the earlier.
void AttachAccelerators(WindowHandle dialog, AccelHandle table);

// The key as people write it: "Ctrl+R", "F1".
std::string AcceleratorText(const Accel& accel);

// Keyboard focus: the control (or dialog) that keys go to.
void SetFocus(WindowHandle window);
bool HasFocus(WindowHandle window);
// WS_TABSTOP: whether Tab and a click give the control the focus.
void SetTabStop(WindowHandle control, bool tabStop);

// Real key input delivered through the windowing system to the focus widget of a window: what
// a user's keyboard would send. modifiers holds FSHIFT, FCONTROL and FALT.
void InjectKey(WindowHandle window, std::uint16_t virtualKey, std::uint8_t modifiers);
