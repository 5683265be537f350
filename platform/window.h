// Windows and messages: dialogs and their child controls, window procedures, sending and
// posting, the modal loop, and window placement. Everything runs on the one UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/handles.h"
#include "platform/messages.h"

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

// A hidden top-level dialog; x and y are the outer top-left corner on the screen. An owned
// dialog stays above its owner and is destroyed before it.
WindowHandle CreateDialogWindow(const std::string& caption, std::uint32_t style, int x, int y,
                                int clientW, int clientH, WindowHandle owner);
// A child control at a position in the dialog's client area.
WindowHandle AddControl(WindowHandle dialog, ControlKind kind, int id, const std::string& text,
                        std::uint32_t style, int x, int y, int w, int h);
WindowHandle GetDlgItem(WindowHandle dialog, int id);
int GetDlgCtrlID(WindowHandle window);
WindowHandle GetParent(WindowHandle window);
bool IsWindow(WindowHandle window);

// Sends WM_INITDIALOG, then one WM_SIZE with the client size, then shows the dialog and
// dispatches messages until it is destroyed. Returns 0.
int RunModalDialog(WindowHandle dialog, WindowProc proc);
// The same start as RunModalDialog (WM_INITDIALOG, then one WM_SIZE, then shown), but returns
// at once: the dialog lives on beside the others, served by the same message loop.
void ShowModelessDialog(WindowHandle dialog, WindowProc proc);
// Destroys owned windows first, then sends WM_DESTROY and removes the window.
void DestroyWindow(WindowHandle window);

std::intptr_t SendMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);
// Queued: delivered once the current message is done.
bool PostMessage(WindowHandle window, std::uint32_t message, WParam wParam, LParam lParam);

// Replaces a control's window procedure and returns the one it had.
WindowProc SetWindowProc(WindowHandle window, WindowProc proc);
std::intptr_t CallWindowProc(WindowProc proc, WindowHandle window, std::uint32_t message,
                             WParam wParam, LParam lParam);

// Gives a dialog the icon resource of that name, every size of it (the 32 x 32 image is the
// big icon, the 16 x 16 one the small).
void SetWindowIcons(WindowHandle window, const std::string& iconName);

void SetWindowText(WindowHandle window, const std::string& text);
// The name assistive technology reads for a control ("Picture: foot.jpg").
void SetControlName(WindowHandle control, const std::string& text);
// A note for the user on a control, shown as its tooltip and read by assistive technology as
// its description; an empty text takes it away.
void SetControlNote(WindowHandle control, const std::string& text);
std::string GetWindowText(WindowHandle window);

// Outer rectangle on the screen, frame and caption included. A dialog reports the rectangle
// asked for until it holds it; where the platform never tells a client its place (Wayland),
// the position last asked for.
Rect GetWindowRect(WindowHandle window);
// Client area, always at (0, 0); 0 x 0 while minimised.
Rect GetClientRect(WindowHandle window);
// x, y: outer top-left (screen for dialogs, parent client area for controls); w, h: outer size.
// A dialog whose frame the window manager has not yet put around it is placed again from the
// message loop once the frame is known, never from inside a paint; Wayland places it itself.
void SetWindowPos(WindowHandle window, int x, int y, int w, int h, std::uint32_t flags);
// Sets a dialog's client size directly, keeping its position.
void SetClientAreaSize(WindowHandle window, int w, int h);
bool IsZoomed(WindowHandle window);
bool IsIconic(WindowHandle window);
// F11 and the desktop's own full-screen key then show the dialog full screen and back, and
// Escape leaves full screen too; either change arrives as WM_SIZE. Full screen, however it was
// asked for, shows only the one control given of the dialog's, on black, and hides the pointer
// after kPointerRestMs without a move (a move shows it). Leaving puts the window back exactly
// where and as large as it was, its controls as they were.
void AllowFullScreen(WindowHandle dialog, WindowHandle shownControl);
inline constexpr int kPointerRestMs = 2000;
bool IsFullScreen(WindowHandle window);
// The outer rectangle as GetWindowRect gives it; while full screen, the one the window goes
// back to.
Rect GetRestoredWindowRect(WindowHandle window);
enum class ShowCommand : std::uint8_t { Normal, Minimize, Maximize, Restore };
void ShowWindow(WindowHandle window, ShowCommand command);
// Repaints the window and its children at once; asked inside a paint, right after that paint,
// since nothing repaints from inside one.
void RedrawWindow(WindowHandle window);

// Dispatches what is queued (input, timers, posted messages) without waiting; for tests and
// for code that must see pending layout.
void ProcessPendingMessages();
// Dispatches messages for about the given time.
void ProcessMessagesFor(int milliseconds);
// Runs the function from the message loop after the given delay; tests drive running
// programs with it.
void RunLater(int milliseconds, std::function<void()> function);

// Real input delivered through the windowing system to a window, at a position in its client
// area: what a user's mouse would send. buttons holds MK_LBUTTON / MK_RBUTTON.
enum class MouseAction : std::uint8_t { Move, Press, Release };
void InjectMouse(WindowHandle window, MouseAction action, int x, int y, WParam buttons);
// A turn of the mouse wheel over that point: dy > 0 rolls away from the user (up), dx > 0 tilts
// left; 120 is one notch.
void InjectWheel(WindowHandle window, int x, int y, int dx, int dy);
