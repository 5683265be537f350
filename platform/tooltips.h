// Tooltips of toolbar buttons: the text is asked for each time the tip shows, as WM_NOTIFY
// with TTN_GETDISPINFOW to the toolbar's dialog, which answers from its command table.
#pragma once

#include <cstdint>

#include "platform/messages.h"

inline constexpr std::int32_t TTN_GETDISPINFOW = -530;

// What WM_NOTIFY's lParam points at for TTN_GETDISPINFOW: hdr.idFrom is the button's command
// id; the handler copies a zero-terminated UTF-8 text into the buffer lpszText points at
// (szText, 80 bytes), or points lpszText at a text of its own.
struct NMTTDISPINFOW {
    NMHDR hdr;
    char* lpszText = nullptr;
    char szText[80] = {};
};
