// The geometry of colour text mode, in the one place every layer reads it
// from: cells of two bytes, 80 to a row, 25 or 50 rows on the screen,
// character cells of 9 (or 8) dots by 16 (or 8) scan lines, the 400 scan
// lines the CRT shows, and the 64 KiB of display memory behind them.
#pragma once

#include <cstddef>

constexpr int CELL_BYTES = 2;  // character byte, then attribute byte
constexpr int SCREEN_COLUMNS = 80;
constexpr int ROW_BYTES = SCREEN_COLUMNS * CELL_BYTES;

// Rows on the screen and scan lines a character cell in the two text modes,
// and in the EGA's cells that a picture may have been drawn in.
constexpr int ROWS_80X25 = 25;
constexpr int ROWS_80X50 = 50;
constexpr int CELL_HEIGHT_80X25 = 16;
constexpr int CELL_HEIGHT_80X50 = 8;
constexpr int CELL_HEIGHT_EGA = 14;
// The most scan lines a cell can have (the maximum scan line register's
// five bits); a glyph in a character map has as many bytes, one a line.
constexpr int MOST_CELL_HEIGHT = 32;

// Dots across a character cell: the card's own 9 (720 a line), or 8.
constexpr int CHARACTER_DOTS_WIDE = 9;
constexpr int CHARACTER_DOTS_NARROW = 8;

// The scan lines text mode shows: 25 rows of 16, 50 of 8, 28 of 14. A CRT
// draws them as tall as 480 square pixels would be, 6 lines of height for
// every 5.
constexpr int VISIBLE_SCAN_LINES = 400;
constexpr int CRT_LINES = 6, TEXT_MODE_LINES = 5;

// One screenful of 80x25: the size of a saved screen and of a screen image.
constexpr int SCREEN_80X25_BYTES = ROWS_80X25 * ROW_BYTES;
static_assert(SCREEN_80X25_BYTES == 4000);

// Display memory of colour text mode (segment B800h).
constexpr size_t TEXT_MEMORY_BYTES = 0x10000;
