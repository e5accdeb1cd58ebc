// The geometry of colour text mode, in the one place every layer reads it
// from: cells of two bytes, 80 to a row, 25 or 50 rows on the screen, and
// the 64 KiB of display memory behind them.
#pragma once

#include <cstddef>

constexpr int CELL_BYTES = 2;  // character byte, then attribute byte
constexpr int SCREEN_COLUMNS = 80;
constexpr int ROW_BYTES = SCREEN_COLUMNS * CELL_BYTES;

// Rows on the screen and scan lines a character cell in the two text modes.
constexpr int ROWS_80X25 = 25;
constexpr int ROWS_80X50 = 50;
constexpr int CELL_HEIGHT_80X25 = 16;
constexpr int CELL_HEIGHT_80X50 = 8;

// One screenful of 80x25: the size of a saved screen and of a screen image.
constexpr int SCREEN_80X25_BYTES = ROWS_80X25 * ROW_BYTES;
static_assert(SCREEN_80X25_BYTES == 4000);

// Display memory of colour text mode (segment B800h).
constexpr size_t TEXT_MEMORY_BYTES = 0x10000;
