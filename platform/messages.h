// Message numbers, styles and flags the programs exchange with the windowing layer, and the
// 16-bit packing of positions and sizes into message parameters.
#pragma once

#include <cstdint>

struct Window;

using WParam = std::uintptr_t;
using LParam = std::intptr_t;

inline constexpr std::uint32_t WM_DESTROY = 2;
inline constexpr std::uint32_t WM_SIZE = 5;
inline constexpr std::uint32_t WM_CLOSE = 16;
inline constexpr std::uint32_t WM_SHOWWINDOW = 24;
inline constexpr std::uint32_t WM_NOTIFY = 78;
inline constexpr std::uint32_t WM_CONTEXTMENU = 123;
inline constexpr std::uint32_t WM_INITDIALOG = 272;
inline constexpr std::uint32_t WM_COMMAND = 273;
inline constexpr std::uint32_t WM_TIMER = 275;
inline constexpr std::uint32_t WM_HSCROLL = 276;
inline constexpr std::uint32_t WM_VSCROLL = 277;
inline constexpr std::uint32_t WM_MOUSEMOVE = 512;
inline constexpr std::uint32_t WM_LBUTTONDOWN = 513;
inline constexpr std::uint32_t WM_LBUTTONUP = 514;
inline constexpr std::uint32_t WM_RBUTTONDOWN = 516;
inline constexpr std::uint32_t WM_RBUTTONUP = 517;
// A control moved to a screen of another device pixel ratio; long parameter: the control.
inline constexpr std::uint32_t WM_DPICHANGED = 736;
// The first number a program may give messages of its own.
inline constexpr std::uint32_t WM_APP = 0x8000;

// wParam of the mouse messages.
inline constexpr WParam MK_LBUTTON = 0x0001;
inline constexpr WParam MK_RBUTTON = 0x0002;

// wParam of WM_SIZE.
inline constexpr WParam SIZE_RESTORED = 0;
inline constexpr WParam SIZE_MINIMIZED = 1;
inline constexpr WParam SIZE_MAXIMIZED = 2;

// Window and control styles.
inline constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t SS_NOTIFY = 0x00000100;

// SetWindowPos flags.
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOZORDER = 0x0004;

// The header every WM_NOTIFY points its lParam at: the sending control and what happened.
struct NMHDR {
    Window* hwndFrom = nullptr;
    std::uintptr_t idFrom = 0;
    std::int32_t code = 0;
};

constexpr std::uint32_t LoWord(std::uintptr_t v) {
    return static_cast<std::uint32_t>(v & 0xFFFF);
}
constexpr std::uint32_t HiWord(std::uintptr_t v) {
    return static_cast<std::uint32_t>((v >> 16) & 0xFFFF);
}
// Two 16-bit halves in one long parameter, as positions and sizes travel.
constexpr LParam MakeLParam(int lo, int hi) {
    return static_cast<LParam>((static_cast<std::uint32_t>(hi & 0xFFFF) << 16) |
                               static_cast<std::uint32_t>(lo & 0xFFFF));
}
