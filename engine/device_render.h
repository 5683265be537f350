// The refracted picture drawn at a screen's own pixels: on a screen of more device pixels than
// logical ones, each device pixel takes its refraction offset from the field's cells around it
// and samples the picture fitted at device size, so rings are smooth and the picture is sharp.
// The field, its splashes and its step stay in logical pixels, one cell a logical pixel.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/field_span.h"
#include "engine/ripple_field.h"

// Where each device column (and row) lies among the cells: its centre, in cells, as a cell and
// the fraction towards the next one in 1/256 (kDeviceWeightOne), kept within the field.
struct DeviceAxis {
    std::vector<std::int32_t> cell;    // per device column, the cell at or left of its centre
    std::vector<std::int32_t> weight;  // per device column, 0 to 255 towards cell + 1
};

// How a field of cells maps onto a device canvas of more pixels, laid out once per size.
struct DeviceGrid {
    std::int32_t CellsW = 0, CellsH = 0;
    std::int32_t DeviceW = 0, DeviceH = 0;
    DeviceAxis Columns;
    DeviceAxis Rows;
    bool Empty() const { return DeviceW <= 0 || DeviceH <= 0 || CellsW <= 0 || CellsH <= 0; }
};

// Fixed point of the offsets and the interpolation weights: 1/256 of a device pixel.
inline constexpr std::int32_t kDeviceFixBits = 8;
inline constexpr std::int32_t kDeviceWeightOne = 1 << kDeviceFixBits;
// The largest device side the render's 32-bit fixed point holds.
inline constexpr std::int32_t kMaxDeviceSide = 32767;

// The device size of a logical size at a device pixel ratio, rounded as Qt rounds it.
std::int32_t DeviceLength(std::int32_t logical, double ratio);

// Lays out the grid of cellsW x cellsH cells over deviceW x deviceH device pixels; an empty grid
// when a side is empty or beyond kMaxDeviceSide.
void ResetDeviceGrid(DeviceGrid& grid, std::int32_t cellsW, std::int32_t cellsH,
                     std::int32_t deviceW, std::int32_t deviceH);

// The device pixels of a logical rectangle: every device pixel that overlaps it, within the
// canvas.
CellRect DevicePixelsOf(const DeviceGrid& grid, const CellRect& cells);
// The same for cellsW x cellsH cells over deviceW x deviceH device pixels.
CellRect DevicePixelsOf(const CellRect& cells, std::int32_t cellsW, std::int32_t cellsH,
                        std::int32_t deviceW, std::int32_t deviceH);

// The logical rectangle whose device pixels hold every one a change of these cells can reach: a
// device pixel reads the cells on both sides of its centre, so one cell further each way.
CellRect DeviceReachOf(const DeviceGrid& grid, const CellRect& cells);

// After a step: the logical parts holding every device pixel the step may have changed, bands
// of rows not overlapping, each as wide as the columns the step computed in it and the rows next
// to it, one cell more each way. None when it changed nothing. Far fewer pixels than the step's
// tiles where a few drops fall.
void DeviceChangedParts(const RippleField& field, const DeviceGrid& grid,
                        std::vector<CellRect>& parts);

// Draws the device pixels of each part (logical rectangles, as DevicePixelsOf gives them) from
// the field's newest heights (at PrevOff, as a step leaves them): each pixel's offset, in
// 1/256 of a device pixel, interpolated between the offsets of the four cells around its centre,
// its sample position rounded as the variant's sample rounding says, clamped to the canvas.
// bg and out are DeviceW x DeviceH; spare is set in every pixel written. Split over the step's
// worker pool, on vector lanes where the processor has them.
void RenderDevice(const RippleField& field, const RippleParams& params, StepVariant variant,
                  const DeviceGrid& grid, const std::uint32_t* bg, std::uint32_t* out,
                  std::span<const CellRect> parts, std::uint32_t spare);

// Keeps the device render on its portable lanes, so tests can check both.
void SetDeviceRenderPortable(bool on);
