// The progress bar of the installation and the integrity test: its box, its
// cells at row 15, columns 12 to 68, and their painting as the work goes on.
#pragma once

#include "base/text.h"

namespace wm {

constexpr int32_t kBarCells = 57;
constexpr uint8_t kBarRow = 15;
constexpr uint8_t kBarCol = 12;

// The bar's filled cells, ((total - remaining) * 57) div total, computed
// wide enough not to overflow and kept within 0..57; 0 when total <= 0.
int32_t BarCells(int32_t totalBytes, int32_t remainingBytes);

// The progress box (rows 12 to 17) with its scale and the unpainted bar, and
// the title on its top edge.
void DrawProgressBox(const char* title);
// Paints the bar's filled cells for the work done so far.
void PaintProgressBar(int32_t totalBytes, int32_t remainingBytes);

}  // namespace wm
