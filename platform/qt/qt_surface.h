// Inside the layer only: the current surface's canvas for the drawing operations, and the
// memory bitmap record behind a BitmapHandle.
#pragma once

#include <QImage>

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/pixel_snapshot.h"
#include "engine/step_threads.h"
#include "platform/handles.h"
#include "platform/qt/qt_window.h"

struct Bitmap {
    Canvas canvas;
    // A picture decoded smaller than its file's to keep within its memory bound: the file's
    // size. Empty for every other bitmap.
    QSize pictureSize;
};

// The canvas of the current surface, or nullptr when there is none or it has no pixels.
Canvas* CurrentCanvas();
// The current display control, or nullptr when a memory bitmap or nothing is current.
DisplayWidget* CurrentDisplayWidget();
// The part of that canvas drawing may change: the clip set since the last attach, within the
// canvas.
QRect DrawingArea(const Canvas& canvas);
// After a drawing operation: an unbuffered display control shows the change.
void CanvasChanged();
// A new bitmap holding the image (converted to the canvas format).
BitmapHandle BitmapFromImage(QImage image);
// A canvas image of its own holding the image's pixels inside rect (the whole image when not
// given), with 0xFF in every spare byte.
QImage OpaqueCopy(const QImage& image, QRect rect = {});
// The snapshot's pixels as an opaque image, whatever its spare bytes hold; a null image for an
// empty snapshot.
QImage OpaqueImage(const PixelSnapshot& snapshot);
// Copies rows of width pixels (strides in pixels) over the step's worker threads, setting the
// mask's bits in every pixel; the workers then watch for more of the tick or sleep.
void CopyPixels(const std::uint32_t* from, std::ptrdiff_t fromStride, std::uint32_t* to,
                std::ptrdiff_t toStride, int width, int rows, std::uint32_t mask, AfterBands after);
// The same for the parts (from's coordinates; to holds the pixel at clip's top-left), each cut
// to the clip, in one job over the workers.
void CopyPixelParts(const std::uint32_t* from, std::ptrdiff_t fromStride, std::uint32_t* to,
                    std::ptrdiff_t toStride, const QRect& clip, std::span<const CellRect> parts,
                    std::uint32_t mask, AfterBands after);
