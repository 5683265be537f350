// Drawing surfaces: display controls of a dialog and memory bitmaps, each with a canvas of
// 32-bit pixels. One surface is current at a time and every operation acts on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/field_span.h"

#include "engine/pixel_snapshot.h"
#include "platform/handles.h"
#include "platform/window.h"

// Colours are 0x00BBGGRR (red in the low byte). Special values, where the operation says so:
inline constexpr std::int32_t kColorDefault = -1;    // current colour / system colour
inline constexpr std::int32_t kColorNone = -2;       // no fill, transparent background
inline constexpr std::int32_t kColorUnchanged = -3;  // SetColors keeps the colour

struct CanvasSize {
    int width = 0;
    int height = 0;
};

// Makes a display control (by dialog and control id) the current surface; buffered controls
// show what is drawn only at Redraw.
void AttachSurface(WindowHandle owner, int controlId, bool buffered);
// Makes a memory bitmap the current surface (memory bitmaps are always buffered).
void AttachSurface(BitmapHandle bitmap);

BitmapHandle NewBitmap(int width, int height);
// A .bmp file as a new bitmap of its own size; nullptr when it cannot be read, and why in
// `problem` when given. Relative names resolve against the current directory.
BitmapHandle LoadBitmapFile(const std::string& fileName, std::string* problem = nullptr);
void DeleteBitmap(BitmapHandle bitmap);

CanvasSize GetCanvasSize();
void SetClientSize(int width, int height);
// Canvas sizes beyond the surfaces' limit (32767 on a side, 64 M pixels) are cut down to it.
void SetCanvasSize(int width, int height);
// The part of the current surface's canvas that is in view: for a display control the part
// its client area shows at the present scroll position, for a memory bitmap the whole canvas.
// A display control tells its dialog of every scroll by the user, before it repaints, with
// WM_HSCROLL or WM_VSCROLL (long parameter: the control), so the dialog can draw what came
// into view.
Rect GetCanvasView();
// Until the next AttachSurface, ClearSurface, DrawLine, DrawBox and DrawText change only the
// pixels inside this part of the canvas; the rest keeps what it held.
void SetDrawingClip(const Rect& clip);
// The whole canvas of the current surface; empty when there is none.
PixelSnapshot GetBits();
// Writes the snapshot's pixels at the top-left, using the size stored in it.
void SetBits(const PixelSnapshot& snapshot);
// The same, for the snapshot's pixels inside area only (snapshot coordinates); the rest of the
// canvas keeps what it held.
void SetBits(const PixelSnapshot& snapshot, const Rect& area);
// The same for the snapshot's pixels inside each part (snapshot coordinates), such as the tiles
// a step changed, in one copy.
void SetBits(const PixelSnapshot& snapshot, std::span<const CellRect> parts);
// From now on the current display control's canvas keeps its pixels in the snapshot's block,
// which must be of the canvas's size (else nothing happens): the snapshot's pixels are what the
// canvas holds, SetBits of that snapshot copies nothing, drawing on the canvas draws into the
// block (with 0xFF in the spare byte of the pixels drawn), and Redraw shows what was written there.
// The block must stay where it is while shared: UnshareBits, a new canvas size or StretchFrom end
// the sharing, the canvas keeping its pixels.
void ShareBits(PixelSnapshot& snapshot);
// Ends the current surface's ShareBits: its canvas holds a copy of the pixels of its own.
void UnshareBits();

// Snapshot pixels carry 0 in their spare byte; a canvas and a window's image keep 0xFF there.
inline constexpr std::uint32_t kSpareByte = 0xFF000000u;

// Opens the image of the current display control's window for writing a frame there as it is
// written into the canvas, so that it reaches the screen without a copy. Only while the canvas
// lies over the snapshot (ShareBits), shows whole in the control at its own scale with nothing
// above it, and the window system reads the image as it is; otherwise nothing is opened and no
// pixels are given. Each pixel there shows what the canvas holds: a pixel written into the
// snapshot must be written there too, with kSpareByte set. Nothing else may draw or redraw until
// EndWindowWrite.
WindowPixels BeginWindowWrite(const PixelSnapshot& snapshot);
// Closes the image BeginWindowWrite opened and shows the parts (canvas coordinates), which must
// hold every pixel written since; nothing when none is open.
void EndWindowWrite(std::span<const CellRect> parts);
// Screens of more device pixels than logical ones. Every coordinate of the surfaces stays in
// canvas (logical) pixels; a display control may show, in place of its canvas, a device image of
// the canvas's size times the ratio, in device pixels, so pictures are as sharp as the screen.
//
// Device pixels a canvas pixel spans on a side on the current display control's screen, as Qt
// gives it (1.25, 1.5, 2, ...); 1 for a memory bitmap or no surface.
double GetDevicePixelRatio();
// Copies the device pixels of the parts (canvas coordinates; all of them when none are given)
// from the snapshot into the current display control's device image, which the control then
// shows in place of its canvas. The snapshot must be of the canvas's size times the ratio
// (rounded to the nearest), else the control goes back to showing its canvas. A device image
// of another size, or none, takes the whole snapshot. The canvas keeps its own pixels, which
// GetBits, SetBits and drawing read and write as before; a square box of a one-pixel pen is drawn
// on the device image too, at one canvas pixel's width, while the other drawing operations,
// StretchFrom and a new canvas size end the device image.
void SetDeviceBits(const PixelSnapshot& snapshot, std::span<const CellRect> parts = {});
// The device image the current display control shows; empty when it shows its canvas.
PixelSnapshot GetDeviceBits();
// The current display control shows its canvas again.
void DropDeviceBits();
// The bitmap smoothly scaled to width x height (averaging when shrinking); empty when either is
// not positive or the bitmap has no pixels.
PixelSnapshot ScaledBits(BitmapHandle bitmap, int width, int height);
// A number that changes whenever the bitmap's pixels may have: what was made from them once
// serves until it changes.
std::int64_t BitmapKey(BitmapHandle bitmap);
// Copies the whole bitmap onto the whole canvas, smoothly scaled (averaging when shrinking).
void StretchFrom(BitmapHandle bitmap);
// Copies the whole bitmap, smoothly scaled, into that part of the canvas (cut to it); the rest
// keeps what it held.
void StretchFrom(BitmapHandle bitmap, const Rect& into);
// Shows the current display surface's canvas at once; asked inside a paint, right after it.
void Redraw();
// The same for the part of the canvas inside area (canvas coordinates): the rest of the
// display keeps what it shows.
void Redraw(const Rect& area);
// The same for the parts of the canvas (canvas coordinates); the window system is handed the
// rectangle around them at once, whose other pixels already show what the canvas holds.
void Redraw(std::span<const CellRect> parts);
// Fill style 0 is solid, 1..6 the six hatch patterns, larger values count as 0.
void ClearSurface(std::int32_t color, int fillStyle);
void SetColors(std::int32_t foreground, std::int32_t background);
void SetLineWidth(int width);
// From (x1, y1) towards (x2, y2); the end point itself is not drawn.
void DrawLine(double x1, double y1, double x2, double y2, std::int32_t color);
// Right and bottom edges exclusive; corner is the rounding in percent of the shorter side.
void DrawBox(double x1, double y1, double x2, double y2, int corner, std::int32_t lineColor,
             std::int32_t fillColor, int fillStyle);
// UTF-8 text; line breaks start new lines below the first.
void DrawText(double x, double y, const std::string& text);
// Width and height of the text's line in the surfaces' font.
CanvasSize GetTextExtent(const std::string& text);
// Short transparent texts are drawn from a cache of their rendered pixels, the same pixels
// the font renderer gives; off draws every text through the renderer (tests compare both).
void SetTextCache(bool on);

struct CanvasPoint {
    double x = 0;
    double y = 0;
};
// The drawing position of the current surface: DrawText leaves it at the start of the line
// below its text. (0, 0) when no surface is current.
CanvasPoint GetDrawingPosition();
