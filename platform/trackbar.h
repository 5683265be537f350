// Trackbars: a thumb on a channel over a range of integers. Only the user's moves (drags,
// clicks in the channel, keys) come back, as WM_HSCROLL to the dialog with the trackbar's
// handle in lParam; setting range, page size or position never does.
#pragma once

#include <cstdint>

#include "platform/window.h"

// A tick mark for every value of the range.
inline constexpr std::uint32_t TBS_AUTOTICKS = 0x0001;

// TBM_SETRANGE.
void SetTrackbarRange(WindowHandle trackbar, int minimum, int maximum);
// TBM_SETPAGESIZE: how far a click in the channel, Page Up and Page Down move the thumb.
void SetTrackbarPageSize(WindowHandle trackbar, int pageSize);
// TBM_SETPOS: a value outside the range puts the thumb at the nearer end.
void SetTrackbarPos(WindowHandle trackbar, int position);
// TBM_GETPOS.
int GetTrackbarPos(WindowHandle trackbar);
int GetTrackbarMin(WindowHandle trackbar);
int GetTrackbarMax(WindowHandle trackbar);
int GetTrackbarPageSize(WindowHandle trackbar);

// The handle as WM_HSCROLL carries it in lParam.
inline LParam TrackbarParam(WindowHandle trackbar) {
    return reinterpret_cast<LParam>(trackbar);
}
